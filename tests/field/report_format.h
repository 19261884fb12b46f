// What makes a scenario a report as halvorin-report writes it, read back
// from a file a user attached: its header of comments, a block per device
// (a blank line, the verdict comment, notes, then the `device` line, or the
// line kept as a comment when nothing sends the device's events), and then
// `trust on`, `launch` and a press and a release of each device in the
// order of their lines. A device line holds only the five properties the
// classifier reads and `depth=`. The verdict comments are read as the
// report has always written them: `# recognised as a CadMouse`, or
// `# not recognised: WHY`.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "report/field_report.h"
#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/reader.h"

namespace halvorin::field {

// The first line of every report, and its two verdicts: the writer's own.
using report::kNotRecognisedVerdict;
using report::kRecognisedVerdict;
using report::kReportTitle;

struct ReportedDevice {
    std::string name;
    std::size_t line = 0;  // 1-based: its device line, or the comment that keeps it
    std::string text;      // that line as written
    bool recognised = false;
    std::string verdict;   // the verdict as written, without "# "
    // It has a device line and is pressed; a device kept as a comment has
    // no sender to press.
    bool replayed = true;
    std::size_t downCommand = 0;  // indices into the scenario's commands, when replayed
    std::size_t upCommand = 0;
};

struct ReportShape {
    std::vector<std::string> header;  // its comment lines, in order
    std::vector<ReportedDevice> devices;
};

// The report's devices with their verdicts, or the first place where the
// scenario is not a report: its line and what is wrong there.
std::variant<ReportShape, simulator::scenario::Diagnostic> readReportShape(
    const simulator::scenario::Scenario& scenario);

}  // namespace halvorin::field
