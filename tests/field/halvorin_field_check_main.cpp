// halvorin-field-check FILE: holds a report that a user's Mac wrote to its
// own verdicts on the simulated Mac. It reads the file with halvorin-sim's
// reader, checks that it is a report as halvorin-report writes it
// (report_format.h), replays it, and compares what the simulated agent does
// with each device's press and release with the verdict the report gives
// it (report_replay.h). It says what it checked.
//
// Exit status: 0 every device agrees; 1 at least one does not, each named
// with its line and both verdicts; 2 the file cannot be read, is not a
// scenario, is not a report, or does not run to its end.
#include <cstddef>
#include <iostream>
#include <string>
#include <variant>

#include "simulator/file_io.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario/text_escape.h"
#include "tests/field/report_format.h"
#include "tests/field/report_replay.h"

namespace {

namespace scenario = simulator::scenario;
using halvorin::field::DeviceReplay;
using halvorin::field::ReportedDevice;
using halvorin::field::ReportShape;

constexpr const char* kProgram = "halvorin-field-check";

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The header line that begins with `start`, without it.
std::string headerValue(const ReportShape& shape, const std::string& start) {
    for (const std::string& line : shape.header) {
        if (line.starts_with(start)) return scenario::escapedLineText(line.substr(start.size()));
    }
    return "?";
}

// The verdict the simulated agent's handling amounts to.
const char* simulatedVerdict(halvorin::field::Handling handling) {
    switch (handling) {
        case halvorin::field::Handling::converted: return "recognised as a CadMouse";
        case halvorin::field::Handling::untouched: return "not recognised";
        case halvorin::field::Handling::neither: return "no verdict";
    }
    return "";
}

int check(const std::string& path) {
    const std::string file = scenario::escapedLineText(path);
    std::string error;
    const std::optional<std::string> bytes = simulator::readScenarioFile(path, error);
    if (!bytes) {
        std::cerr << kProgram << ": cannot read " << file << ": " << scenario::escapedLineText(error) << "\n";
        return 2;
    }
    const auto read = scenario::readScenario(path, *bytes);
    if (const auto* diagnostic = std::get_if<scenario::Diagnostic>(&read)) {
        std::cerr << diagnostic->text() << "\n" << file << ": does not read as a scenario of halvorin-sim\n";
        return 2;
    }
    const scenario::Scenario& text = std::get<scenario::Scenario>(read);
    std::cout << file << ": reads as a scenario of halvorin-sim (" << plural(text.lines.size(), "line", "lines")
              << ")\n";

    const auto shaped = halvorin::field::readReportShape(text);
    if (const auto* diagnostic = std::get_if<scenario::Diagnostic>(&shaped)) {
        std::cerr << diagnostic->text() << "\n" << file << ": is not a report as halvorin-report writes it\n";
        return 2;
    }
    const ReportShape& shape = std::get<ReportShape>(shaped);
    std::size_t replayed = 0;
    for (const ReportedDevice& device : shape.devices) replayed += device.replayed ? 1 : 0;
    std::cout << file << ": a report as halvorin-report writes it: its header (made by "
              << headerValue(shape, "# Made by ") << "; macOS: " << headerValue(shape, "# macOS: ") << "), "
              << plural(replayed, "device line", "device lines")
              << " each under its verdict and holding only Manufacturer, Product, Transport, PrimaryUsagePage, "
                 "PrimaryUsage and depth";
    if (replayed != shape.devices.size()) {
        std::cout << ", " << plural(shape.devices.size() - replayed, "device", "devices")
                  << " kept as a comment (nothing sends its events, so there is nothing to press)";
    }
    std::cout << ", then trust on, launch, and a press and a release of each device in order\n";

    const halvorin::field::Replay replay = halvorin::field::replayReport(text, shape);
    if (replay.stopped) {
        std::cerr << *replay.stopped << file << ": does not run to its end on the simulated Mac\n";
        return 2;
    }
    std::size_t disagreeing = 0;
    for (const DeviceReplay& played : replay.devices) {
        const ReportedDevice& device = *played.device;
        const std::string where = file + ":" + std::to_string(device.line) + ": ";
        if (played.agrees()) {
            std::cout << where << device.name << ": " << scenario::escapedLineText(device.verdict)
                      << "; the simulated agent " << halvorin::field::handlingText(played.handling) << "\n";
            continue;
        }
        ++disagreeing;
        std::cerr << where << "error: the simulated Mac and the Mac that wrote the report disagree on device "
                  << device.name << "\n"
                  << "  " << scenario::escapedLineText(device.text) << "\n"
                  << "  the report, from the user's Mac: " << scenario::escapedLineText(device.verdict) << "\n"
                  << "  the simulated Mac: " << simulatedVerdict(played.handling) << ": its agent "
                  << halvorin::field::handlingText(played.handling) << "\n";
        for (const std::string& line : played.received) std::cerr << "    " << line << "\n";
    }
    if (disagreeing != 0) {
        std::cerr << file << ": " << disagreeing << " of its " << plural(replay.devices.size(), "device", "devices")
                  << (disagreeing == 1 ? " disagrees" : " disagree")
                  << ": the simulator judges the same properties otherwise than the Mac that wrote the report; it "
                     "is the simulator that is to be mended to the Mac (unless the report was edited by hand)\n";
        return 1;
    }
    if (replay.devices.empty()) {
        std::cout << file << ": no device of the report has a device line to press: there is no verdict to hold\n";
        return 0;
    }
    std::cout << file << ": the simulated Mac gives "
              << (replay.devices.size() == 1 ? std::string("its device")
                                             : "each of its " + plural(replay.devices.size(), "device", "devices"))
              << " the verdict of the report\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).empty()) {
        std::cerr << "usage: " << kProgram << " FILE\n"
                  << "Replays a report of halvorin-report on the simulated Mac and holds each device to its verdict.\n";
        return 2;
    }
    return check(argv[1]);
}
