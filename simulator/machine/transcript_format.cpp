#include "simulator/machine/transcript_format.h"

#include <cstdio>

#include "platform/sim/control/shortest_decimal.h"
#include "simulator/scenario/text_escape.h"

namespace simulator::machine {

using namespace scenario;

std::string eventTypeName(std::uint32_t type) {
    switch (type) {
        case 3: return "right-mouse-down";
        case 4: return "right-mouse-up";
        case 7: return "right-mouse-dragged";
        case 25: return "other-mouse-down";
        case 26: return "other-mouse-up";
        case 27: return "other-mouse-dragged";
        default: return "type-" + std::to_string(type);
    }
}

std::string applicationEventLine(const sim::ApplicationEvent& event) {
    char flags[32];
    std::snprintf(flags, sizeof flags, "0x%llx", static_cast<unsigned long long>(event.flags));
    std::string line = "app: " + eventTypeName(event.type) + " button=" + std::to_string(event.button) +
                       " sender=" + std::to_string(event.sender) + " pid=" + std::to_string(event.pid) +
                       " at=" + sim::shortestDecimal(event.x) + "," + sim::shortestDecimal(event.y) +
                       " flags=" + flags;
    if (event.posted) line += " posted";
    return line;
}

std::string defaultLine(std::string_view key, bool value) {
    return "defaults: " + keyText(key) + (value ? "=true" : "=false");
}

std::string exitLine(int status) { return "exit: " + std::to_string(status); }

std::string observationLine(const sim::Observation& observation) {
    using What = sim::Observation::What;
    switch (observation.what) {
        case What::applicationEvent: return applicationEventLine(observation.event);
        case What::logMessage:
            return "log: " + escapedLineText(observation.category) + ": " + escapedLineText(observation.text);
        case What::trustPrompt: return "prompt: accessibility";
        case What::urlOpened: return "open-url: " + escapedLineText(observation.text);
        case What::defaultsWritten: return "defaults: " + escapedLineText(observation.text);
        case What::processExited: return exitLine(observation.exitStatus);
    }
    return "unknown: " + escapedLineText(observation.text);
}

std::string statusLine(const sim::StatusSnapshot& status, IconShown icon) {
    auto text = [](bool set, const std::string& value) { return set ? quoted(value) : std::string("none"); };
    const char* shown = icon == IconShown::active     ? "active"
                        : icon == IconShown::inactive ? "inactive"
                                                      : "none";
    return std::string("status: icon=") + shown + " tooltip=" + text(status.hasToolTip, status.toolTip) +
           " label=" + text(status.hasLabel, status.label);
}

std::string menuRowLine(std::size_t number, const sim::StatusSnapshot::Row& row) {
    std::string line = "menu: " + std::to_string(number);
    if (row.separator) {
        line += " separator";
    } else {
        line += " " + quoted(row.title);
        if (!row.keyEquivalent.empty()) line += " key=" + keyText(row.keyEquivalent);
    }
    if (row.hidden) line += " hidden";
    return line;
}

std::string hiddenRowLine(std::size_t row) { return "menu: row " + std::to_string(row) + " is hidden"; }

std::string tapLine(sim::TapState state) {
    switch (state) {
        case sim::TapState::absent: return "tap: absent";
        case sim::TapState::enabled: return "tap: enabled";
        case sim::TapState::disabled: return "tap: disabled";
    }
    return "tap: absent";
}

std::string reportLine(std::string_view line) {
    // The report is printable ASCII, so its lines need no escapes; the
    // check keeps one observation on one line whatever it held.
    return line.empty() ? "report:" : "report: " + escapedLineText(line);
}

}  // namespace simulator::machine
