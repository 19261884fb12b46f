#include "simulator/simulator_app.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "platform/sim/control/atomic_file.h"
#include "platform/sim/control/defaults_file.h"
#include "simulator/noted_signals.h"
#include "simulator/command_line.h"
#include "simulator/command_loop.h"
#include "simulator/compared_transcripts.h"
#include "simulator/descriptor_output.h"
#include "simulator/file_io.h"
#include "simulator/live_input.h"
#include "simulator/messages.h"
#include "simulator/scenario/expected_lines.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario_stream.h"
#include "simulator/scenario_text.h"

namespace simulator {

using namespace scenario;

namespace {

constexpr int kFailed = 1;
constexpr int kError = 2;

// The status a shell gives a process that a signal ended.
int signalStatus(int signal) { return 128 + signal; }

class App {
public:
    App(Platform& platform, const Streams& streams)
        : platform_(platform), io_(streams), messages_(streams.out, streams.err) {}

    int run(const std::vector<std::string>& arguments) {
        auto parsed = parseCommandLine(arguments);
        if (auto* problem = std::get_if<std::string>(&parsed)) {
            // It may quote an argument: escaped, as every message is.
            messages_.complain(*problem);
            io_.err << "Try 'halvorin-sim --help'.\n" << std::flush;
            return kError;
        }
        options_ = std::get<Options>(std::move(parsed));
        const bool runs = options_.mode != Options::Mode::help && options_.mode != Options::Mode::icons;
        // On virtual time a signal sent from outside stops the run at every
        // moment, however it is blocked: reading a scenario, opening a FIFO
        // nobody writes to, writing into a pipe nobody reads.
        const bool virtualTime = runs && options_.mode != Options::Mode::realtime;
        if (virtualTime) simulator::noteSignals(simulator::kStopSignals);
        // Before anything runs: a file the runs could not keep their
        // defaults in is refused, never read to its end nor overwritten.
        if (runs && options_.defaultsFile) {
            if (auto problem = sim::disk::defaultsFileProblem(*options_.defaultsFile)) {
                messages_.complain(*problem);
                return kError;
            }
        }
        return finished(runMode());
    }

private:
    int runMode() {
        switch (options_.mode) {
            case Options::Mode::help: io_.out << usageText(); return 0;
            case Options::Mode::icons: return writeIcons();
            case Options::Mode::run: return runOne();
            case Options::Mode::check: return checkAll();
            case Options::Mode::update: return updateAll();
            case Options::Mode::realtime: return runRealtime();
        }
        return kError;
    }

    // Everything written out: output that could not be is a failure of
    // the run, whatever it would have been (a signal's stop excepted, which
    // has been said).
    int finished(int status) {
        if (status > 128) return status;
        io_.out.flush();
        if (!messages_.outputFailed()) return status;
        if (const int signal = simulator::notedSignal(); signal != 0 && writeFailure(io_.out) == EINTR) {
            return stopped(signal);
        }
        return kError;
    }

    // On virtual time a signal sent from outside stops the run, with the
    // status a shell gives a process it ended.
    int stopped(int signal) {
        messages_.complain(std::string("stopped by SIG") + simulator::signalName(signal));
        return signalStatus(signal);
    }

    bool fromStandardInput() const { return options_.files.empty() || options_.files[0] == "-"; }

    std::unique_ptr<Machine> newMachine(TimeMode time) {
        std::string error;
        auto machine = platform_.newMachine(time, options_.defaultsFile, error);
        if (!machine) {
            messages_.complain("cannot start the simulated machine: " + error);
            return machine;
        }
        messages_.passOn(machine->takeNotices());
        return machine;
    }

    // A scenario to stream, read through once: null, with the error
    // reported, when it cannot be read or has an error in its text.
    // Null too, with nothing said, when a signal to stop cut the reading
    // short.
    std::unique_ptr<ScenarioStream> checkedStream(const std::string& file) {
        std::string error;
        auto stream = ScenarioStream::open(file, io_.in, error);
        if (!stream) {
            if (simulator::notedSignal() == 0) messages_.complain(error);
            return nullptr;
        }
        if (auto failure = stream->check()) {
            if (simulator::notedSignal() != 0) return nullptr;
            if (const auto* diagnostic = std::get_if<Diagnostic>(&*failure)) {
                messages_.report(*diagnostic);
            } else {
                messages_.complain(std::get<std::string>(*failure));
            }
            return nullptr;
        }
        return stream;
    }

    // One scenario on virtual time, its transcript printed as it is
    // observed and kept nowhere: checked through first, so that a scenario
    // with an error in its text runs nothing, then run as it is read again.
    int runOne() {
        const auto stream = checkedStream(fromStandardInput() ? "-" : options_.files[0]);
        if (!stream) return simulator::notedSignal() != 0 ? stopped(simulator::notedSignal()) : kError;
        auto machine = newMachine(TimeMode::virtualTime);
        if (!machine) return kError;
        StreamSink transcript(io_.out);
        const LoopEnd end = CommandLoop(*machine, TimeMode::virtualTime, transcript, messages_).run(*stream);
        switch (end.how) {
            case LoopEnd::How::signalled: return stopped(end.signal);
            case LoopEnd::How::failed: return kError;
            case LoopEnd::How::finished:
            case LoopEnd::How::agentEnded: break;
        }
        return 0;
    }

    // One file of --check or --update, kept whole, and the lines of the
    // commands whose lines are not the ones written under them.
    struct FileRun {
        enum class How { ran, failed, stopped };
        How how = How::failed;
        int signal = 0;
        std::optional<std::string> text;
        DifferingTranscripts differing;
    };

    // Reads the file and runs it on virtual time. A file that cannot be
    // read, or has an error, is reported and counts as failed.
    FileRun runFile(const std::string& file) {
        FileRun run;
        std::string error;
        run.text = readScenarioFile(file, error);
        if (!run.text) {
            if (const int signal = simulator::notedSignal()) {
                run.how = FileRun::How::stopped;
                run.signal = signal;
                return run;
            }
            messages_.complain("cannot read " + file + ": " + error);
            return run;
        }
        ScenarioText commands(file, *run.text);
        if (auto diagnostic = commands.check()) {
            messages_.report(*diagnostic);
            return run;
        }
        auto machine = newMachine(TimeMode::virtualTime);
        if (!machine) return run;
        ComparedTranscripts transcript;
        const LoopEnd end = CommandLoop(*machine, TimeMode::virtualTime, transcript, messages_).run(commands);
        switch (end.how) {
            case LoopEnd::How::signalled:
                run.how = FileRun::How::stopped;
                run.signal = end.signal;
                break;
            case LoopEnd::How::failed: break;
            case LoopEnd::How::finished:
            case LoopEnd::How::agentEnded:
                run.how = FileRun::How::ran;
                run.differing = transcript.take();
                break;
        }
        return run;
    }

    int checkAll() {
        std::size_t passed = 0;
        std::size_t failed = 0;
        bool error = false;
        for (const std::string& file : options_.files) {
            if (const int signal = simulator::notedSignal()) return stopped(signal);
            const FileRun run = runFile(file);
            if (run.how == FileRun::How::stopped) return stopped(run.signal);
            if (run.how == FileRun::How::failed) {
                error = true;
                ++failed;
                continue;
            }
            const std::string diff = transcriptDiff(file, *run.text, run.differing);
            if (diff.empty()) {
                ++passed;
            } else {
                io_.out << diff;
                ++failed;
            }
            // A diff that cannot be written is not checked for anyone.
            if (writeFailure(io_.out) != 0) return kError;
        }
        io_.out << passed << " passed, " << failed << " failed\n";
        return error ? kError : failed > 0 ? kFailed : 0;
    }

    int updateAll() {
        bool error = false;
        for (const std::string& file : options_.files) {
            if (const int signal = simulator::notedSignal()) return stopped(signal);
            // What is rewritten in place must be a file: a link's target is.
            std::error_code code;
            if (const auto kind = std::filesystem::status(file, code).type();
                !code && kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) {
                messages_.complain("--update " + file + ": not a regular file");
                error = true;
                continue;
            }
            const FileRun run = runFile(file);
            // A file whose run was cut short is not rewritten.
            if (run.how == FileRun::How::stopped) return stopped(run.signal);
            if (run.how == FileRun::How::failed) {
                error = true;
                continue;
            }
            // A file that --check passes is not written, whatever stands
            // among its expected lines.
            if (run.differing.empty()) continue;
            auto rewritten = updatedText(file, *run.text, run.differing);
            // Nor one that would hold a line no mode reads back.
            if (const auto* diagnostic = std::get_if<Diagnostic>(&rewritten)) {
                messages_.report(*diagnostic);
                error = true;
                continue;
            }
            const std::string& updated = std::get<std::string>(rewritten);
            if (updated == *run.text) continue;
            std::string reason;
            if (!sim::disk::replaceFileAtomically(file, updated, reason)) {
                messages_.complain("cannot write " + file + ": " + reason);
                error = true;
            }
        }
        return error ? kError : 0;
    }

    // The scenario on wall-clock time: from a file read through first, as
    // on virtual time, or from standard input as it arrives.
    int runRealtime() {
        std::unique_ptr<CommandSource> source;
        if (fromStandardInput()) {
            source = std::make_unique<LiveInput>(kStandardInputName, io_.in);
        } else {
            source = checkedStream(options_.files[0]);
            if (!source) return kError;
        }
        // Until the agent puts its own handlers in place, and for the
        // signals it has none for, a signal sent from outside takes its
        // default action only once the transcript so far is out.
        simulator::noteSignals(simulator::kOutsideSignals);
        auto machine = newMachine(TimeMode::realTime);
        if (!machine) return kError;
        StreamSink transcript(io_.out);
        const LoopEnd end = CommandLoop(*machine, TimeMode::realTime, transcript, messages_).run(*source);
        io_.out.flush();
        switch (end.how) {
            case LoopEnd::How::signalled:
                io_.err.flush();
                simulator::takeDefaultAction(end.signal);
                return signalStatus(end.signal);
            case LoopEnd::How::failed: return kError;
            case LoopEnd::How::finished:
            case LoopEnd::How::agentEnded: break;
        }
        return 0;
    }

    int writeIcons() {
        namespace fs = std::filesystem;
        const fs::path directory = options_.iconDirectory;
        std::error_code code;
        fs::create_directories(directory, code);
        if (code || !fs::is_directory(directory)) {
            messages_.complain("cannot make the directory " + directory.string() + ": " +
                               (code ? code.message() : std::string("a file is in the way")));
            return kError;
        }
        for (const bool active : {false, true}) {
            std::string error;
            const auto png = platform_.statusIconPNG(active, options_.scale, error);
            if (!png) {
                messages_.complain(std::string("cannot draw the ") + (active ? "active" : "inactive") +
                                   " status icon: " + error);
                return kError;
            }
            const fs::path file =
                directory / (active ? "status-icon-active.png" : "status-icon-inactive.png");
            const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
            // Two runs into one folder both succeed: the second waits for
            // the first's write of the file, and the file is one of theirs.
            if (!sim::disk::replaceFileAtomically(file.string(), bytes, error, {}, nullptr, sim::disk::OtherWriter::wait)) {
                messages_.complain("cannot write " + file.string() + ": " + error);
                return kError;
            }
        }
        return 0;
    }

    Platform& platform_;
    const Streams& io_;
    Messages messages_;
    Options options_;
};

}  // namespace

int runSimulator(const std::vector<std::string>& arguments, Platform& platform, const Streams& streams) {
    return App(platform, streams).run(arguments);
}

}  // namespace simulator
