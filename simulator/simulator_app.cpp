#include "simulator/simulator_app.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "host/atomic_file.h"
#include "simulator/command_line.h"
#include "simulator/file_io.h"
#include "simulator/realtime_loop.h"
#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/expected_lines.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario_runner.h"

namespace simulator {

using namespace scenario;

namespace {

constexpr int kFailed = 1;
constexpr int kError = 2;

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
    void complain(const std::string& what) { io_.out.flush(); io_.err << "halvorin-sim: " << what << '\n'; }
    void report(const Diagnostic& diagnostic) {
        io_.out.flush();
        io_.err << diagnostic.text() << '\n';
    }

    bool fromStandardInput() const { return options_.files.empty() || options_.files[0] == "-"; }

    // The scenario file's bytes, and the name its diagnostics use.
    std::optional<std::string> scenarioText(const std::string& file) {
        if (file == "-") return readWholeStream(io_.in);
        std::string error;
        auto text = readWholeFile(file, error);
        if (!text) complain("cannot read " + file + ": " + error);
        return text;
    }

    std::optional<Scenario> readOne(const std::string& file) {
        const auto text = scenarioText(file);
        if (!text) return std::nullopt;
        auto read = readScenario(file == "-" ? kStandardInputName : file, *text);
        if (auto* diagnostic = std::get_if<Diagnostic>(&read)) {
            report(*diagnostic);
            return std::nullopt;
        }
        return std::get<Scenario>(std::move(read));
    }

    std::unique_ptr<Machine> newMachine(TimeMode time) {
        std::string error;
        auto machine = platform_.newMachine(time, options_.defaultsFile, error);
        if (!machine) complain("cannot start the simulated machine: " + error);
        return machine;
    }

    struct Run {
        bool ok = false;
        Transcripts transcripts;
    };

    // One scenario on virtual time. A scenario with a syntax error is
    // refused before anything of it runs; a run-time error stops the run at
    // once. The defaults file only ever holds whole writes by the agent or
    // by `defaults` commands that ran.
    Run runScenarioFile(const Scenario& scenario, TranscriptSink* live) {
        auto machine = newMachine(TimeMode::virtualTime);
        if (!machine) return {};
        RunOutcome outcome = runScenario(scenario, *machine, live);
        if (outcome.error) {
            report(*outcome.error);
            return {};
        }
        return {true, std::move(outcome.transcripts)};
    }

    int runOne() {
        const std::string file = fromStandardInput() ? "-" : options_.files[0];
        const auto scenario = readOne(file);
        if (!scenario) return kError;
        StreamSink live(io_.out);
        const Run run = runScenarioFile(*scenario, &live);
        io_.out.flush();
        return run.ok ? 0 : kError;
    }

    int checkAll() {
        std::size_t passed = 0;
        std::size_t failed = 0;
        bool error = false;
        for (const std::string& file : options_.files) {
            const auto scenario = readOne(file);
            Run run;
            if (scenario) run = runScenarioFile(*scenario, nullptr);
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
        for (const std::string& file : options_.files) {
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
            const Run run = runScenarioFile(scenario, nullptr);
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
        if (fromStandardInput()) {
            input.name = kStandardInputName;
            input.descriptor = io_.inDescriptor;
        } else {
            input.name = options_.files[0];
            input.scenario = readOne(options_.files[0]);
            if (!input.scenario) return kError;
        }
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
            if (!host::replaceFileAtomically(file.string(), bytes, error)) {
                complain("cannot write " + file.string() + ": " + error);
                return kError;
            }
        }
        return 0;
    }

    Platform& platform_;
    const Streams& io_;
    Options options_;
};

}  // namespace

int runSimulator(const std::vector<std::string>& arguments, Platform& platform, const Streams& streams) {
    return App(platform, streams).run(arguments);
}

}  // namespace simulator
