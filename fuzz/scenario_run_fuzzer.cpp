// halvorin-sim as a whole on arbitrary scenarios: read, and run on the
// simulated machine with the agent, its defaults kept in a file of a
// temporary folder, so that faults past the reader (in the front end, the
// machine, the store, the agent) are reachable.
//
// Each input is the scenario on standard input of `halvorin-sim --defaults
// FOLDER/defaults -`, run in this process on a freshly booted machine, the
// folder emptied first. Inputs whose waits add up to more than kMostWaiting
// seconds are passed over: each second of a wait is a tick of the agent's
// timer, and this target looks for faults, not for long runs.
//
// Beyond not crashing, not leaking and not hanging (libFuzzer's -timeout),
// for every input that runs:
// - it ends with status 0 and nothing on standard error, or with status 2
//   and one line there: `<stdin>:LINE: error: WHAT` or `halvorin-sim: WHAT`,
//   with no control character in it;
// - every transcript line begins with a word and a colon;
// - the folder holds at most the defaults file, which reads back as a sound
//   one: every write was whole, and nothing else was left behind.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/sim/control/defaults_file.h"
#include "simulator/machine/simulated_platform.h"
#include "simulator/scenario/reader.h"
#include "simulator/simulator_app.h"

namespace {

namespace fs = std::filesystem;
namespace scenario = simulator::scenario;

constexpr double kMostWaiting = 1000.0;

fs::path folder;

[[noreturn]] void fail(const std::string& what, std::string_view input, const std::string& out,
                       const std::string& err) {
    std::fprintf(stderr, "scenario_run_fuzzer: %s\nInput (%zu bytes):\n", what.c_str(), input.size());
    std::fwrite(input.data(), 1, input.size(), stderr);
    std::fprintf(stderr, "\nStandard output:\n%s\nStandard error:\n%s\n", out.c_str(), err.c_str());
    std::abort();
}

bool hasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

bool beginsWithAWordAndAColon(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && ((line[i] >= 'a' && line[i] <= 'z') || line[i] == '-')) ++i;
    // Then a space and the text; or nothing, as an empty line of the report
    // (`report:`) has.
    return i > 0 && (line.substr(i, 2) == ": " || line.substr(i) == ":");
}

double totalWait(std::string_view input) {
    auto read = scenario::readScenario("fuzz", input);
    const auto* parsed = std::get_if<scenario::Scenario>(&read);
    if (parsed == nullptr) return 0.0;
    double seconds = 0.0;
    for (const scenario::ScenarioCommand& command : parsed->commands) {
        if (const auto* wait = std::get_if<scenario::Wait>(&command.command)) {
            seconds += std::chrono::duration<double>(wait->duration).count();
        }
    }
    return seconds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In memory when the machine has a place for it: every write of the
    // defaults is flushed to the disk.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "halvorin-run-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("scenario_run_fuzzer: mkdtemp");
        std::abort();
    }
    folder = pattern;
    std::atexit([] {
        std::error_code code;
        fs::remove_all(folder, code);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (totalWait(input) > kMostWaiting) return 0;

    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    // Standard input from a file, so that any size goes in at once.
    const fs::path scenarioFile = folder / "input";
    std::ofstream(scenarioFile, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    const int in = ::open(scenarioFile.c_str(), O_RDONLY);
    if (in < 0) {
        std::perror("scenario_run_fuzzer: open");
        std::abort();
    }
    fs::remove(scenarioFile);

    std::ostringstream out;
    std::ostringstream err;
    const simulator::Streams streams{in, out, err};
    const std::string defaults = (folder / "defaults").string();
    const int status =
        simulator::runSimulator({"--defaults", defaults, "-"}, simulator::machine::simulatedPlatform(), streams);
    ::close(in);

    const std::string transcript = out.str();
    const std::string errors = err.str();
    if (status == 0) {
        if (!errors.empty()) fail("status 0 with something on standard error", input, transcript, errors);
    } else if (status == 2) {
        const std::string_view line(errors.data(), errors.empty() ? 0 : errors.size() - 1);
        const bool scenarioError = line.starts_with("<stdin>:") && line.find(": error: ") != std::string_view::npos;
        if (errors.empty() || errors.back() != '\n' || line.find('\n') != std::string_view::npos ||
            !(scenarioError || line.starts_with("halvorin-sim: ")) || hasControlCharacter(line)) {
            fail("status 2 without one clean line of error", input, transcript, errors);
        }
    } else {
        fail("exit status " + std::to_string(status), input, transcript, errors);
    }
    std::istringstream lines(transcript);
    for (std::string line; std::getline(lines, line);) {
        if (!beginsWithAWordAndAColon(line)) fail("a transcript line without its word: " + line, input, transcript, errors);
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "defaults") {
            fail("left in the folder: " + entry.path().filename().string(), input, transcript, errors);
        }
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!std::holds_alternative<sim::disk::DefaultsValues>(sim::disk::parseDefaultsFile(text))) {
            fail("the defaults file does not read back", input, transcript, errors);
        }
    }
    return 0;
}
