#include "simulator/simulator_app.h"

#include <filesystem>
#include <set>
#include <system_error>
#include <variant>

#include "host/atomic_file.h"
#include "host/defaults_file.h"
#include "host/noted_signals.h"
#include "simulator/command_line.h"
#include "simulator/file_io.h"
#include "simulator/realtime_loop.h"
#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/expected_lines.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario/text_escape.h"
#include "simulator/scenario_runner.h"
#include "simulator/scenario_stream.h"

namespace simulator {

using namespace scenario;

namespace {

constexpr int kFailed = 1;
constexpr int kError = 2;

// On virtual time a signal sent from outside stops the run between two
// commands, with the status a shell gives a process it ended.
int stoppedStatus(int signal) { return 128 + signal; }

class App {
public:
    App(Platform& platform, const Streams& streams) : platform_(platform), io_(streams) {}

    int run(const std::vector<std::string>& arguments) {
        auto parsed = parseCommandLine(arguments);
        if (auto* problem = std::get_if<std::string>(&parsed)) {
            io_.err << "halvorin-sim: " << *problem << "\nTry 'halvorin-sim --help'.\n";
            return kError;
        }
        options_ = std::get<Options>(std::move(parsed));
        const bool runs = options_.mode != Options::Mode::help && options_.mode != Options::Mode::icons;
        // Before anything runs: a file the runs could not keep their
        // defaults in is refused, never read to its end nor overwritten.
        if (runs && options_.defaultsFile) {
            if (auto problem = host::defaultsFileProblem(*options_.defaultsFile)) {
                complain(*problem);
                return kError;
            }
        }
        switch (options_.mode) {
            case Options::Mode::help: io_.out << usageText(); return 0;
            case Options::Mode::icons: return writeIcons();
            case Options::Mode::run: return runOne();
            case Options::Mode::check: return checkAll();
            case Options::Mode::update: return updateAll();
            case Options::Mode::realtime: return runRealtimeMode();
        }
        return kError;
    }

private:
    // Escaped, so that a file name or a key never puts a control character
    // on the terminal.
    void complain(const std::string& what) {
        io_.out.flush();
        io_.err << "halvorin-sim: " << escapedLineText(what) << '\n';
    }
    int stopped(int signal) {
        complain(std::string("stopped by SIG") + host::signalName(signal));
        return stoppedStatus(signal);
    }
    void reportFailure(const ScenarioStream::Failure& failure) {
        if (const auto* diagnostic = std::get_if<Diagnostic>(&failure)) {
            report(*diagnostic);
        } else {
            complain(std::get<std::string>(failure));
        }
    }
    void report(const Diagnostic& diagnostic) {
        io_.out.flush();
        io_.err << diagnostic.text() << '\n';
    }

    bool fromStandardInput() const { return options_.files.empty() || options_.files[0] == "-"; }

    // The bytes of a scenario file for --check and --update, which keep it.
    std::optional<std::string> scenarioText(const std::string& file) {
        std::string error;
        auto text = readScenarioFile(file, error);
        if (!text) complain("cannot read " + file + ": " + error);
        return text;
    }

    std::optional<Scenario> readOne(const std::string& file) {
        const auto text = scenarioText(file);
        if (!text) return std::nullopt;
        auto read = readScenario(file, *text);
        if (auto* diagnostic = std::get_if<Diagnostic>(&read)) {
            report(*diagnostic);
            return std::nullopt;
        }
        return std::get<Scenario>(std::move(read));
    }

    std::unique_ptr<Machine> newMachine(TimeMode time) {
        std::string error;
        auto machine = platform_.newMachine(time, options_.defaultsFile, error);
        if (!machine) {
            complain("cannot start the simulated machine: " + error);
            return machine;
        }
        passOnNotices(*machine);
        return machine;
    }

    // Each once, however many machines of the run find the same thing.
    void passOnNotices(Machine& machine) {
        for (const std::string& notice : machine.takeNotices()) {
            if (noticesGiven_.insert(notice).second) complain(notice);
        }
    }

    // A scenario to stream, read through once: null, with the error
    // reported, when it cannot be read or has an error in its text.
    std::unique_ptr<ScenarioStream> checkedStream(const std::string& file) {
        std::string error;
        auto stream = ScenarioStream::open(file, io_.in, error);
        if (!stream) {
            complain(error);
            return nullptr;
        }
        if (auto failure = stream->check()) {
            reportFailure(*failure);
            return nullptr;
        }
        return stream;
    }

    struct Run {
        bool ok = false;
        int stoppedBy = 0;
        Transcripts transcripts;
    };

    // One scenario on virtual time, for --check and --update, which keep
    // its transcript. A run-time error stops the run at once. The defaults
    // file only ever holds whole writes by the agent or by `defaults`
    // commands that ran.
    Run runScenarioFile(const Scenario& scenario) {
        auto machine = newMachine(TimeMode::virtualTime);
        if (!machine) return {};
        RunOutcome outcome = runScenario(scenario, *machine);
        passOnNotices(*machine);
        if (outcome.error) {
            report(*outcome.error);
            return {};
        }
        if (outcome.stoppedBy != 0) return {false, outcome.stoppedBy, {}};
        return {true, 0, std::move(outcome.transcripts)};
    }

    // One scenario on virtual time, its transcript printed as it is
    // observed and kept nowhere: checked through first, so that a scenario
    // with an error in its text runs nothing, then run as it is read again.
    int runOne() {
        const auto stream = checkedStream(fromStandardInput() ? "-" : options_.files[0]);
        if (!stream) return kError;
        host::noteSignals(host::kStopSignals);
        auto machine = newMachine(TimeMode::virtualTime);
        if (!machine) return kError;
        ScenarioRunner runner(*machine, stream->name());
        StreamSink live(io_.out);
        while (true) {
            auto next = stream->next();
            if (auto* failure = std::get_if<ScenarioStream::Failure>(&next)) {
                reportFailure(*failure);
                return kError;
            }
            const auto& command = std::get<std::optional<ScenarioCommand>>(next);
            if (!command) break;
            auto error = runner.run(*command, live);
            passOnNotices(*machine);
            if (error) {
                report(*error);
                return kError;
            }
            if (const int signal = host::notedSignal()) return stopped(signal);
        }
        io_.out.flush();
        return 0;
    }

    int checkAll() {
        std::size_t passed = 0;
        std::size_t failed = 0;
        bool error = false;
        host::noteSignals(host::kStopSignals);
        for (const std::string& file : options_.files) {
            if (const int signal = host::notedSignal()) return stopped(signal);
            const auto scenario = readOne(file);
            Run run;
            if (scenario) run = runScenarioFile(*scenario);
            if (run.stoppedBy != 0) return stopped(run.stoppedBy);
            if (!run.ok) {
                error = true;
                ++failed;
                continue;
            }
            const std::string diff = transcriptDiff(*scenario, run.transcripts);
            if (diff.empty()) {
                ++passed;
            } else {
                io_.out << diff;
                ++failed;
            }
        }
        io_.out << passed << " passed, " << failed << " failed\n";
        io_.out.flush();
        return error ? kError : failed > 0 ? kFailed : 0;
    }

    int updateAll() {
        bool error = false;
        host::noteSignals(host::kStopSignals);
        for (const std::string& file : options_.files) {
            if (const int signal = host::notedSignal()) return stopped(signal);
            // What is rewritten in place must be a file: a link's target is.
            std::error_code code;
            if (const auto kind = std::filesystem::status(file, code).type();
                !code && kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) {
                complain("--update " + file + ": not a regular file");
                error = true;
                continue;
            }
            const auto original = scenarioText(file);
            if (!original) {
                error = true;
                continue;
            }
            auto read = readScenario(file, *original);
            if (auto* diagnostic = std::get_if<Diagnostic>(&read)) {
                report(*diagnostic);
                error = true;
                continue;
            }
            const Scenario& scenario = std::get<Scenario>(read);
            const Run run = runScenarioFile(scenario);
            // A file whose run was cut short is not rewritten.
            if (run.stoppedBy != 0) return stopped(run.stoppedBy);
            if (!run.ok) {
                error = true;
                continue;
            }
            const std::string updated = joinedText(updatedLines(scenario, run.transcripts));
            if (updated == *original) continue;
            std::string reason;
            if (!host::replaceFileAtomically(file, updated, reason)) {
                complain("cannot write " + file + ": " + reason);
                error = true;
            }
        }
        return error ? kError : 0;
    }

    int runRealtimeMode() {
        RealtimeInput input;
        std::unique_ptr<ScenarioStream> stream;
        if (fromStandardInput()) {
            input.name = kStandardInputName;
            input.descriptor = io_.in;
        } else {
            stream = checkedStream(options_.files[0]);
            if (!stream) return kError;
            input.name = stream->name();
            input.file = stream.get();
        }
        // Until the agent puts its own handlers in place, and for the
        // signals it has none for, a signal sent from outside takes its
        // default action only once the transcript so far is out.
        host::noteSignals(host::kOutsideSignals);
        auto machine = newMachine(TimeMode::realTime);
        if (!machine) return kError;
        const int status = runRealtime(*machine, input, io_.out, io_.err);
        io_.out.flush();
        return status;
    }

    int writeIcons() {
        namespace fs = std::filesystem;
        const fs::path directory = options_.iconDirectory;
        std::error_code code;
        fs::create_directories(directory, code);
        if (code || !fs::is_directory(directory)) {
            complain("cannot make the directory " + directory.string() + ": " +
                     (code ? code.message() : std::string("a file is in the way")));
            return kError;
        }
        for (const bool active : {false, true}) {
            std::string error;
            const auto png = platform_.statusIconPNG(active, options_.scale, error);
            if (!png) {
                complain(std::string("cannot draw the ") + (active ? "active" : "inactive") +
                         " status icon: " + error);
                return kError;
            }
            const fs::path file =
                directory / (active ? "status-icon-active.png" : "status-icon-inactive.png");
            const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
            // Two runs into one folder both succeed: the second waits for
            // the first's write of the file, and the file is one of theirs.
            if (!host::replaceFileAtomically(file.string(), bytes, error, {}, nullptr, host::OtherWriter::wait)) {
                complain("cannot write " + file.string() + ": " + error);
                return kError;
            }
        }
        return 0;
    }

    Platform& platform_;
    const Streams& io_;
    Options options_;
    std::set<std::string> noticesGiven_;
};

}  // namespace

int runSimulator(const std::vector<std::string>& arguments, Platform& platform, const Streams& streams) {
    return App(platform, streams).run(arguments);
}

}  // namespace simulator
