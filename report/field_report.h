// halvorin-report's report: what the registry of the Mac it runs on holds of
// every HID device that could be a mouse, written as a scenario that
// halvorin-sim runs as it stands. A header of comments says what made the
// report and on which system; each device gets its verdict, as the agent
// would give it, and a `device` line of exactly the five properties the
// classifier reads, each of the kind it has, with the depth of its events'
// sender; then the agent is launched, trusted, and each device pressed and
// released once. Nothing else of a device is written: no serial number, no
// location, no other property; nor another maker's Product, which may name
// its owner and counts for nothing but its kind (a placeholder of that kind
// stands in its place), nor the end of a value too long for a line, which
// is written as the rules read it (report/scenario_writing.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvorin::report {

// One press a listen-only tap heard: its sender, and whether it reached the
// tap as a middle-button press (one Halvorin converted, or a mouse's own
// middle button) rather than a right-button press.
struct HeardPress {
    std::uint64_t sender = 0;
    bool middle = false;
    bool operator==(const HeardPress&) const = default;
};

// What a listen-only tap heard while the report listened (listening.h).
struct Listened {
    double seconds = 0.0;
    // The system refused the tap: nothing was heard.
    bool refused = false;
    // Each press, in order.
    std::vector<HeardPress> presses;
};

struct ReportOptions {
    // What made the report, for its first lines: "halvorin-report 1.0.0
    // (build 412, commit 856cbffcda29)".
    std::string madeBy;
    std::optional<Listened> listened;
    // Asked before each HID device is surveyed and before each is written:
    // when it answers true the report stops there, unmade. None: it runs to
    // its end.
    std::function<bool()> stopAsked;
};

struct ReportedDevice {
    std::string name;
    std::uint64_t hidDevice = 0;  // its registry entry ID
    // The depth of the nearest service that sends its events; none when
    // nothing below it does, and then it has no device line to run.
    std::optional<unsigned> depth;
    bool recognised = false;
    std::string reason;  // why not, when not
};

struct FieldReport {
    // The scenario, one line each, without line ends.
    std::vector<std::string> lines;
    // The devices it holds, in the order of their device lines.
    std::vector<ReportedDevice> devices;
    // The other HID devices of the registry, left out.
    std::size_t leftOut = 0;
    // Stopped when asked (ReportOptions::stopAsked): the lines and devices
    // are not the report's, and nothing is to be written.
    bool stopped = false;
};

// The lines by which a reader knows a report and its verdicts, as every
// report has written them (tests/field/ reads them back): the first line,
// and the comment above each device line, the second followed by why.
inline constexpr const char* kReportTitle =
    "# A report of the HID devices of this Mac that may be a mouse, as a scenario: run it with";
inline constexpr const char* kRecognisedVerdict = "# recognised as a CadMouse";
inline constexpr const char* kNotRecognisedVerdict = "# not recognised: ";
// What a device line holds besides `depth=`: the five properties the
// classifier reads, in the order it reads them.
inline constexpr std::array<const char*, 5> kReportedProperties = {"Manufacturer", "Product", "Transport",
                                                                   "PrimaryUsagePage", "PrimaryUsage"};

// Reads the registry and the system through the seam and writes the report.
// Changes nothing; every object obtained is given back.
FieldReport makeFieldReport(const ReportOptions& options);

}  // namespace halvorin::report
