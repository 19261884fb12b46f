#include "tests/field/report_replay.h"

#include <sstream>
#include <string_view>
#include <utility>

#include "simulator/command_loop.h"
#include "simulator/command_source.h"
#include "simulator/machine/simulated_machine.h"
#include "simulator/messages.h"
#include "simulator/transcript_sink.h"

namespace halvorin::field {

namespace {

// How the applications received one event: as the agent converts it (a
// middle button), as it leaves it (the right button), or neither.
Handling handlingOf(const std::vector<std::string>& transcript, std::string_view convertedType,
                    std::string_view untouchedType, std::vector<std::string>& received) {
    bool converted = false;
    bool untouched = false;
    for (const std::string& line : transcript) {
        if (!line.starts_with("app: ")) continue;
        received.push_back(line);
        const std::string_view event = std::string_view(line).substr(5);
        const auto is = [&](std::string_view type, std::string_view button) {
            return event.starts_with(type) && event.substr(type.size()).starts_with(button);
        };
        converted = converted || is(convertedType, " button=2 ");
        untouched = untouched || is(untouchedType, " button=1 ");
    }
    if (converted == untouched) return Handling::neither;
    return converted ? Handling::converted : Handling::untouched;
}

}  // namespace

Replay replayReport(const simulator::scenario::Scenario& scenario, const ReportShape& shape) {
    simulator::machine::SimulatedMachine machine(simulator::TimeMode::virtualTime);
    simulator::ScenarioCommands commands(scenario);
    simulator::CommandTranscripts transcripts;
    std::ostringstream out;
    std::ostringstream err;
    simulator::Messages messages(out, err);
    const simulator::LoopEnd end =
        simulator::CommandLoop(machine, simulator::TimeMode::virtualTime, transcripts, messages).run(commands);

    Replay replay;
    if (end.how != simulator::LoopEnd::How::finished) {
        replay.stopped = err.str().empty() ? std::string("the run stopped before its end") : err.str();
        return replay;
    }
    const std::vector<std::vector<std::string>>& outcome = transcripts.transcripts();
    for (const ReportedDevice& device : shape.devices) {
        if (!device.replayed) continue;
        DeviceReplay played;
        played.device = &device;
        const Handling press =
            handlingOf(outcome.at(device.downCommand), "other-mouse-down", "right-mouse-down", played.received);
        const Handling release =
            handlingOf(outcome.at(device.upCommand), "other-mouse-up", "right-mouse-up", played.received);
        played.handling = press == release ? press : Handling::neither;
        replay.devices.push_back(std::move(played));
    }
    return replay;
}

std::string handlingText(Handling handling) {
    switch (handling) {
        case Handling::converted: return "converts its press and release into the middle button's";
        case Handling::untouched: return "passes its press and release through untouched";
        case Handling::neither: return "neither converts its press and release nor passes both through untouched";
    }
    return {};
}

}  // namespace halvorin::field
