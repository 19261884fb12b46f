// The lines of a transcript. Every line begins with a word and a colon;
// quoted texts use the scenario's string escapes, so a transcript line can
// be pasted into a scenario as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/sim/journal.h"

namespace simulator::machine {

// right-mouse-down and the like for the six mouse types; `type-N` for any other.
std::string eventTypeName(std::uint32_t type);

// `app: TYPE button=N sender=ID pid=P at=X,Y flags=0xHEX` [+ ` posted`]
std::string applicationEventLine(const sim::ApplicationEvent& event);
// `log: CATEGORY: MESSAGE`
std::string logLine(std::string_view category, std::string_view message);
// `prompt: accessibility`
std::string trustPromptLine();
// `open-url: URL`
std::string openURLLine(std::string_view url);
// `defaults: KEY=true|false`, for a write by the agent and for `show defaults`.
std::string defaultLine(std::string_view key, bool value);
// `exit: N`
std::string exitLine(int status);
// Any journal entry, by its kind. A defaults write is kept as the journal
// wrote it (KEY=VALUE).
std::string observationLine(const sim::Observation& observation);

struct StatusView {
    enum class Icon { none, inactive, active };
    Icon icon = Icon::none;
    std::optional<std::string> tooltip;  // none: never set
    std::optional<std::string> label;
};
// `status: icon=active|inactive|none tooltip="..." label="..."`; an unset
// text reads `tooltip=none`, an empty one `tooltip=""`.
std::string statusLine(const StatusView& status);

struct MenuRowView {
    int number = 0;  // 1-based
    bool separator = false;
    std::string title;
    std::string keyEquivalent;  // "" for none
    bool hidden = false;
};
// `menu: N "TITLE" [key=K] [hidden]` or `menu: N separator [hidden]`
std::string menuRowLine(const MenuRowView& row);
// `menu: row N is hidden`
std::string hiddenRowLine(int row);

enum class TapState { absent, enabled, disabled };
// `tap: absent|enabled|disabled`
std::string tapLine(TapState state);

// `report: LINE`, one of halvorin-report's lines; `report:` for an empty one.
std::string reportLine(std::string_view line);

}  // namespace simulator::machine
