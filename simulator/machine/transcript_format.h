// The lines of a transcript, made from what the simulated platform itself
// records and shows (its journal's observations, its status-item snapshot,
// its tap state). Every line begins with a word and a colon; quoted texts
// use the scenario's string escapes, so a transcript line can be pasted into
// a scenario as it is. The simulator and every harness that shows what the
// outside world saw (the engine's and the agent's test fixtures, the model
// test) write their lines with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/sim/control/appkit.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/window_server.h"

namespace simulator::machine {

// right-mouse-down and the like for the six mouse types; `type-N` for any other.
std::string eventTypeName(std::uint32_t type);

// `app: TYPE button=N sender=ID pid=P at=X,Y flags=0xHEX` [+ ` posted`]
std::string applicationEventLine(const sim::ApplicationEvent& event);
// `defaults: KEY=true|false`, for a write by the agent and for `show defaults`.
std::string defaultLine(std::string_view key, bool value);
// `exit: N`
std::string exitLine(int status);
// Any journal entry, by its kind: an application event as above,
// `log: CATEGORY: MESSAGE`, `prompt: accessibility`, `open-url: URL`, a
// defaults write as the journal wrote it (`defaults: KEY=VALUE`), `exit: N`.
std::string observationLine(const sim::Observation& observation);

// Which picture the status button shows, as someone looking at the menu bar
// would tell them apart.
enum class IconShown { none, inactive, active };
// `status: icon=active|inactive|none tooltip="..." label="..."`; an unset
// text reads `tooltip=none`, an empty one `tooltip=""`.
std::string statusLine(const sim::StatusSnapshot& status, IconShown icon);
// `menu: N "TITLE" [key=K] [hidden]` or `menu: N separator [hidden]`, N
// counted from 1.
std::string menuRowLine(std::size_t number, const sim::StatusSnapshot::Row& row);
// `menu: row N is hidden`
std::string hiddenRowLine(std::size_t row);

// `tap: absent|enabled|disabled`
std::string tapLine(sim::TapState state);

// `report: LINE`, one of halvorin-report's lines; `report:` for an empty one.
std::string reportLine(std::string_view line);

}  // namespace simulator::machine
