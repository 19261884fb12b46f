#include "tests/field/report_format.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string_view>

#include "simulator/scenario/text_escape.h"

namespace halvorin::field {

namespace {

namespace scenario = simulator::scenario;

// The header's lines that say where the report comes from, each of which
// every report has.
constexpr std::array<std::string_view, 3> kHeaderLines = {"# Made by ", "# macOS: ", "# Halvorin.app: "};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCommentedDevice = "# device ";
constexpr const char* kCommandsWanted =
    "after its device lines a report runs `trust on`, `launch`, then `down NAME` and `up NAME` for each device "
    "in the order of its device lines";

// A verdict comment's meaning: recognised or not, or none when the comment
// is no verdict.
std::optional<bool> verdictOf(std::string_view comment) {
    if (comment == kRecognisedVerdict) return true;
    if (comment.starts_with(kNotRecognisedVerdict) && comment.size() > std::string_view(kNotRecognisedVerdict).size())
        return false;
    return std::nullopt;
}

// The name a line kept as a comment gives its device: the word after
// "# device ".
std::string commentedName(std::string_view comment) {
    comment.remove_prefix(kCommentedDevice.size());
    return std::string(comment.substr(0, comment.find_first_of(" \t")));
}

class ShapeReader {
public:
    explicit ShapeReader(const scenario::Scenario& read) : scenario_(read) {}

    std::variant<ReportShape, scenario::Diagnostic> run() {
        if (!readHeader()) return *error_;
        for (; at_ < scenario_.lines.size() && !error_; ++at_) {
            const scenario::SourceLine& line = scenario_.lines[at_];
            switch (line.kind) {
                case scenario::LineKind::blank: blank(); break;
                case scenario::LineKind::comment: comment(line.text); break;
                case scenario::LineKind::expected:
                    fail("an expected transcript line, which a report does not have (was the file run through "
                         "`halvorin-sim --update`?)");
                    break;
                case scenario::LineKind::command: command(); break;
            }
        }
        if (!error_) finish();
        if (error_) return *error_;
        return std::move(shape_);
    }

private:
    std::size_t lineNumber() const { return at_ + 1; }

    void fail(std::string what) { failAt(lineNumber(), std::move(what)); }
    void failAt(std::size_t line, std::string what) {
        if (!error_) error_ = scenario::Diagnostic{scenario_.name, line, std::move(what)};
    }

    // The comments from the first line to the first line that is none.
    bool readHeader() {
        if (scenario_.lines.empty()) {
            failAt(0, "the file is empty, and a report begins with \"" + std::string(kReportTitle) + "\"");
            return false;
        }
        std::string_view first = scenario_.lines[0].text;
        if (first.starts_with(kByteOrderMark)) first.remove_prefix(kByteOrderMark.size());
        if (first != kReportTitle) {
            failAt(1, "not a report of halvorin-report: a report's first line is \"" + std::string(kReportTitle) +
                          "\"");
            return false;
        }
        shape_.header.emplace_back(first);
        for (at_ = 1; at_ < scenario_.lines.size() && scenario_.lines[at_].kind == scenario::LineKind::comment; ++at_) {
            shape_.header.push_back(scenario_.lines[at_].text);
        }
        for (std::string_view wanted : kHeaderLines) {
            const bool found = std::any_of(shape_.header.begin(), shape_.header.end(),
                                           [&](const std::string& line) { return line.starts_with(wanted); });
            if (!found) {
                failAt(shape_.header.size(), "the header (lines 1 to " + std::to_string(shape_.header.size()) +
                                                 ") has no line beginning \"" + std::string(wanted) +
                                                 "\", which every report's header has");
                return false;
            }
        }
        return true;
    }

    // A blank line ends a device's block: a verdict must have had its device.
    void blank() {
        if (verdictLine_) failAt(*verdictLine_, "a verdict with no device line under it before the blank line "
                                                "that ends its block (line " + std::to_string(lineNumber()) + ")");
    }

    void comment(std::string_view text) {
        if (const std::optional<bool> verdict = verdictOf(text)) {
            if (phase_ != Phase::devices) return fail("a verdict after the device lines");
            if (verdictLine_) {
                return fail("a second verdict for one device (the first is on line " + std::to_string(*verdictLine_) +
                            ")");
            }
            verdictLine_ = lineNumber();
            recognised_ = *verdict;
            verdictText_ = std::string(text.substr(2));
            return;
        }
        // A device with nothing below it that sends its events is kept for
        // the reader alone, under its verdict.
        if (verdictLine_ && text.starts_with(kCommentedDevice)) {
            addDevice(commentedName(text), text, false);
        }
    }

    void command() {
        const scenario::ScenarioCommand& command = scenario_.commands[commandIndex_++];
        if (const auto* plug = std::get_if<scenario::PlugDevice>(&command.command)) {
            return device(*plug);
        }
        if (verdictLine_) {
            return failAt(*verdictLine_, "a verdict with no device line under it: line " +
                                             std::to_string(lineNumber()) + " is another command");
        }
        const std::string written = scenario::escapedLineText(scenario_.lines[at_].text);
        switch (phase_) {
            case Phase::devices:
                if (const auto* trust = std::get_if<scenario::SetTrust>(&command.command); trust && trust->trusted) {
                    phase_ = Phase::launch;
                    return;
                }
                return fail("`" + written + "` is not a command of a report: " + kCommandsWanted);
            case Phase::launch:
                if (std::holds_alternative<scenario::Launch>(command.command)) {
                    phase_ = Phase::presses;
                    return;
                }
                return fail("`" + written + "` where a report has `launch`: " + kCommandsWanted);
            case Phase::presses: press(command, written); return;
        }
    }

    void device(const scenario::PlugDevice& plug) {
        if (phase_ != Phase::devices) {
            return fail("a device line after `trust on`: " + std::string(kCommandsWanted));
        }
        if (!verdictLine_) {
            return fail("device " + plug.name + " has no verdict above it: in a report, the blank line before "
                        "each device line is followed by \"" + kRecognisedVerdict + "\" or \"" +
                        kNotRecognisedVerdict + "WHY\"");
        }
        if (plug.senderGiven) {
            return fail("device " + plug.name + " gives `sender=`, which a report never writes: the simulator picks "
                        "its sender");
        }
        if (!plug.depth) {
            return fail("device " + plug.name + " has `depth=none`, which a report never writes: a device that "
                        "nothing sends events for is kept as a comment");
        }
        for (const scenario::Property& property : plug.properties) {
            // `depth=` is the device command's own option, not a property.
            if (std::find(report::kReportedProperties.begin(), report::kReportedProperties.end(), property.key) ==
                report::kReportedProperties.end()) {
                return fail("device " + plug.name + " holds the property " + scenario::keyText(property.key) +
                            ", which a report never writes: it writes only Manufacturer, Product, Transport, "
                            "PrimaryUsagePage, PrimaryUsage and depth");
            }
        }
        addDevice(plug.name, scenario_.lines[at_].text, true);
    }

    void addDevice(std::string name, std::string_view text, bool replayed) {
        if (const auto [same, added] = lineOfName_.emplace(name, lineNumber()); !added) {
            return fail("a second device named " + name + " (the first is on line " + std::to_string(same->second) +
                        "): a report names every device apart");
        }
        ReportedDevice device;
        device.name = std::move(name);
        device.line = lineNumber();
        device.text = std::string(text);
        device.recognised = recognised_;
        device.verdict = std::move(verdictText_);
        device.replayed = replayed;
        shape_.devices.push_back(std::move(device));
        verdictLine_.reset();
    }

    // The presses and releases, each replayed device's `down` and then its
    // `up`, in the order of the device lines.
    void press(const scenario::ScenarioCommand& command, const std::string& written) {
        ReportedDevice* next = nextPressed();
        const auto* input = std::get_if<scenario::MouseInput>(&command.command);
        const scenario::MouseInput::Action wanted =
            pressSeen_ ? scenario::MouseInput::Action::up : scenario::MouseInput::Action::down;
        const char* word = pressSeen_ ? "up " : "down ";
        if (next == nullptr) return fail("`" + written + "` after the last device's release: " + kCommandsWanted);
        if (input == nullptr || input->action != wanted || input->device != next->name || input->button != 1 ||
            input->pid != 0) {
            return fail("`" + written + "` where a report has `" + word + next->name + "`: " + kCommandsWanted);
        }
        (pressSeen_ ? next->upCommand : next->downCommand) = commandIndex_ - 1;
        if (pressSeen_) ++pressed_;
        pressSeen_ = !pressSeen_;
    }

    // The next device whose press is to come, or none when all have been
    // pressed and released.
    ReportedDevice* nextPressed() {
        while (pressed_ < shape_.devices.size() && !shape_.devices[pressed_].replayed) ++pressed_;
        return pressed_ < shape_.devices.size() ? &shape_.devices[pressed_] : nullptr;
    }

    void finish() {
        const std::size_t last = scenario_.lines.size();
        if (verdictLine_) return failAt(*verdictLine_, "a verdict with no device line under it at the end of the file");
        if (phase_ == Phase::devices) {
            return failAt(last, "the file ends without `trust on`: " + std::string(kCommandsWanted));
        }
        if (phase_ == Phase::launch) {
            return failAt(last, "the file ends without `launch`: " + std::string(kCommandsWanted));
        }
        if (const ReportedDevice* next = nextPressed()) {
            failAt(last, std::string("the file ends without `") + (pressSeen_ ? "up " : "down ") + next->name +
                             "`: " + kCommandsWanted);
        }
    }

    enum class Phase { devices, launch, presses };

    const scenario::Scenario& scenario_;
    ReportShape shape_;
    std::map<std::string, std::size_t> lineOfName_;  // each device's line
    std::optional<scenario::Diagnostic> error_;
    std::size_t at_ = 0;            // the line at hand, 0-based
    std::size_t commandIndex_ = 0;  // the next command of the scenario's
    Phase phase_ = Phase::devices;
    // The verdict of the block at hand, until its device line comes.
    std::optional<std::size_t> verdictLine_;
    bool recognised_ = false;
    std::string verdictText_;
    std::size_t pressed_ = 0;  // the devices before it have been pressed and released, or have no line to press
    bool pressSeen_ = false;   // the next device's press came, its release not yet
};

}  // namespace

std::variant<ReportShape, scenario::Diagnostic> readReportShape(const scenario::Scenario& scenario) {
    return ShapeReader(scenario).run();
}

}  // namespace halvorin::field
