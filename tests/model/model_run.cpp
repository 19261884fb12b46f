#include "tests/model/model_run.h"

#include <array>
#include <optional>
#include <sstream>
#include <variant>

#include "agent/status_icon.h"
#include "engine/process_state.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/simulated_machine.h"
#include "simulator/machine/transcript_format.h"
#include "simulator/scenario/reader.h"
#include "simulator/scenario_runner.h"
#include "tests/model/agent_model.h"

namespace halvorin::testing {

namespace {

constexpr std::uint32_t kRightDown = 3, kRightUp = 4, kRightDragged = 7;
constexpr std::uint32_t kOtherDown = 25, kOtherUp = 26, kOtherDragged = 27;
constexpr std::size_t kKinds = static_cast<std::size_t>(sim::Kind::count_);
using KindCounts = std::array<std::size_t, kKinds>;

bool sameObservation(const sim::Observation& a, const sim::Observation& b) {
    if (a.what != b.what) return false;
    switch (a.what) {
    case sim::Observation::What::applicationEvent: {
        const sim::ApplicationEvent& x = a.event;
        const sim::ApplicationEvent& y = b.event;
        return x.type == y.type && x.button == y.button && x.sender == y.sender && x.pid == y.pid &&
               x.x == y.x && x.y == y.y && x.flags == y.flags && x.posted == y.posted;
    }
    case sim::Observation::What::logMessage: return a.category == b.category && a.text == b.text;
    case sim::Observation::What::urlOpened:
    case sim::Observation::What::defaultsWritten: return a.text == b.text;
    case sim::Observation::What::processExited: return a.exitStatus == b.exitStatus;
    case sim::Observation::What::trustPrompt: return true;
    }
    return false;
}

std::string lines(const std::vector<sim::Observation>& observations) {
    if (observations.empty()) return "    (nothing)\n";
    std::string text;
    for (const sim::Observation& seen : observations) text += "    " + simulator::machine::observationLine(seen) + "\n";
    return text;
}

KindCounts currentCounts() {
    KindCounts counts{};
    for (std::size_t i = 0; i < kKinds; ++i) counts[i] = sim::Ledger::instance().outstanding(static_cast<sim::Kind>(i));
    return counts;
}

std::string describeCounts(const KindCounts& counts) {
    std::string text;
    for (std::size_t i = 0; i < kKinds; ++i) {
        if (counts[i] == 0) continue;
        if (!text.empty()) text += ", ";
        text += std::string(sim::kindName(static_cast<sim::Kind>(i))) + ": " + std::to_string(counts[i]);
    }
    return text.empty() ? "nothing" : text;
}

std::size_t& at(KindCounts& counts, sim::Kind kind) { return counts[static_cast<std::size_t>(kind)]; }

// What the leftovers of an ended process are looked at by.
struct ProcessEnd {
    bool seen = false;
    KindCounts counts{};
    std::size_t overReleased = 0;
    std::size_t withoutPool = 0;
    std::size_t poolDepth = 0;
};

// One run: the machine, the model and the applications' own view of the
// middle button, step by step.
class Run {
public:
    explicit Run(const std::vector<Step>& steps)
        : steps_(steps), machine_(simulator::TimeMode::virtualTime), runner_(machine_, "model") {
        machine_.setObservationInspector([this](const sim::Observation& seen) { observed_.push_back(seen); });
        machine_.setProcessEndInspector([this] {
            end_.seen = true;
            end_.counts = currentCounts();
            end_.overReleased = sim::Ledger::instance().overReleased();
            end_.withoutPool = sim::Ledger::instance().autoreleasedWithoutPool();
            end_.poolDepth = sim::Ledger::instance().poolDepth();
        });
    }
    ~Run() {
        machine_.setProcessEndInspector({});
        machine_.setObservationInspector({});
    }

    RunResult go() {
        auto read = simulator::scenario::readScenario("model", scenarioText(steps_));
        if (auto* error = std::get_if<simulator::scenario::Diagnostic>(&read)) {
            return fail(0, "scenario", "the steps do not read as a scenario: " + error->text());
        }
        const simulator::scenario::Scenario& scenario = std::get<simulator::scenario::Scenario>(read);
        if (scenario.commands.size() != steps_.size()) {
            return fail(0, "scenario", "the steps read as " + std::to_string(scenario.commands.size()) + " commands");
        }
        // The printer is the reader's inverse.
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            if (!(scenario.commands[i].command == commandOf(steps_[i]))) {
                return fail(i, "scenario", "the step reads back as another command: " + scenarioLine(steps_[i]));
            }
        }
        if (sim::Ledger::instance().outstanding() != 0) {
            return fail(0, "ledger", "a fresh machine holds " + sim::Ledger::instance().describe());
        }
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            if (!model_.accepts(steps_[i])) {
                RunResult result;
                result.outcome = RunResult::Outcome::notRunnable;
                result.failingStep = i;
                return result;
            }
            if (auto failure = step(i, scenario.commands[i])) return *failure;
        }
        return {};
    }

private:
    RunResult fail(std::size_t index, std::string rule, std::string message) {
        RunResult result;
        result.outcome = RunResult::Outcome::failed;
        result.failingStep = index;
        result.rule = std::move(rule);
        result.message = std::move(message);
        return result;
    }

    std::optional<RunResult> step(std::size_t index, const simulator::scenario::ScenarioCommand& command) {
        const Step& step = steps_[index];
        const std::uint64_t strandedBefore = model_.strandedHolder();
        const std::vector<sim::Observation> expected = model_.apply(step);
        end_ = {};
        observed_.clear();
        if (auto error = runner_.run(command, sink_)) {
            return fail(index, "refused", "halvorin-sim refused the step: " + error->text());
        }
        const std::vector<sim::Observation> actual = std::move(observed_);
        // The machine hands on what it observes and keeps none of it.
        if (const std::size_t kept = sim::Journal::instance().size(); kept != 0) {
            return fail(index, "journal", "the journal still holds " + std::to_string(kept) + " observations");
        }

        // Checked first, each on its own, so that a fault is named by the
        // promise it breaks rather than only by a difference in the journal.
        if (auto broken = checkApplicationsView(step, actual, strandedBefore)) {
            return fail(index, broken->first, broken->second);
        }
        if (!std::equal(expected.begin(), expected.end(), actual.begin(), actual.end(), sameObservation)) {
            return fail(index, "observations",
                        "what the world saw differs from the model.\n  expected:\n" + lines(expected) +
                            "  actual:\n" + lines(actual));
        }
        if (auto broken = checkAgentState()) return fail(index, broken->first, broken->second);
        if (auto broken = checkObjects()) return fail(index, broken->first, broken->second);
        return std::nullopt;
    }

    using Broken = std::optional<std::pair<std::string, std::string>>;

    // The promises to the user, judged from the events the applications
    // received alone, with the model only saying who holds the button.
    Broken checkApplicationsView(const Step& step, const std::vector<sim::Observation>& actual,
                                 std::uint64_t strandedBefore) {
        std::size_t deviceEvents = 0;
        int posted = 0;
        for (const sim::Observation& seen : actual) {
            if (seen.what != sim::Observation::What::applicationEvent) continue;
            const sim::ApplicationEvent& event = seen.event;
            const bool middle = event.button == 2 &&
                                (event.type == kOtherDown || event.type == kOtherUp || event.type == kOtherDragged);
            if (event.posted) {
                ++posted;
                if (event.type != kOtherUp || event.button != 2) {
                    return Broken{{"posted", "the agent posted something other than a middle-button release: " +
                                                 simulator::machine::applicationEventLine(event)}};
                }
                if (appHolder_ == 0) {
                    return Broken{{"spurious-release", "a middle-button release was posted while applications "
                                                       "saw no converted press down: " +
                                                           simulator::machine::applicationEventLine(event)}};
                }
                appHolder_ = 0;
                continue;
            }
            ++deviceEvents;
            if (step.kind != Step::Kind::input) {
                return Broken{{"device-event", "an event reached the applications with no input: " +
                                                   simulator::machine::applicationEventLine(event)}};
            }
            if (auto broken = checkPassage(step, event)) return broken;
            if (!middle) continue;
            if (event.type == kOtherDown) {
                if (appHolder_ != 0 && appHolder_ != event.sender && appHolder_ != strandedBefore) {
                    return Broken{{"one-holder", "sender " + std::to_string(event.sender) +
                                                     " got a middle button while sender " + std::to_string(appHolder_) +
                                                     " still holds it"}};
                }
                appHolder_ = event.sender;
            } else if (event.type == kOtherUp) {
                if (appHolder_ != event.sender) {
                    return Broken{{"spurious-release", "a middle-button release from sender " +
                                                           std::to_string(event.sender) +
                                                           " reached the applications for a press that was not "
                                                           "converted"}};
                }
                appHolder_ = 0;
            } else if (appHolder_ != event.sender) {
                return Broken{{"stray-drag", "a middle-button drag from sender " + std::to_string(event.sender) +
                                                 " that does not hold the button"}};
            }
        }
        if (step.kind == Step::Kind::input && deviceEvents != 1) {
            return Broken{{"passage", "the input reached the applications " + std::to_string(deviceEvents) +
                                          " times instead of once"}};
        }
        if (posted != model_.releasesInStep()) {
            return Broken{{"release-count", std::to_string(model_.forgottenInStep()) + " holder(s) forgotten, " +
                                                std::to_string(model_.releasesInStep()) + " release(s) due, " +
                                                std::to_string(posted) + " posted"}};
        }
        if (appHolder_ != 0 && appHolder_ != model_.held() && appHolder_ != model_.strandedHolder()) {
            return Broken{{"left-held", "applications see the middle button of sender " + std::to_string(appHolder_) +
                                            " still down, but no device holds it any more"}};
        }
        if (!model_.running() && appHolder_ != 0 && appHolder_ != model_.strandedHolder()) {
            return Broken{{"left-held", "the agent has ended with the middle button of sender " +
                                            std::to_string(appHolder_) + " down"}};
        }
        return std::nullopt;
    }

    // An event that is not converted leaves exactly as it came; a converted
    // one differs in its type and button alone.
    Broken checkPassage(const Step& step, const sim::ApplicationEvent& event) {
        const std::uint64_t sender = step.byName ? model_.senderOf(step.role) : step.sender;
        const std::uint32_t type = step.action == MouseAction::down   ? kRightDown
                                   : step.action == MouseAction::drag ? kRightDragged
                                                                      : kRightUp;
        const sim::ApplicationEvent cursor = cursorNow();
        const bool sameRest = event.sender == sender && event.pid == step.pid && event.x == cursor.x &&
                              event.y == cursor.y && event.flags == cursor.flags;
        const bool untouched = sameRest && event.type == type && event.button == step.button;
        const std::uint32_t otherType = type == kRightDown ? kOtherDown : type == kRightUp ? kOtherUp : kOtherDragged;
        const bool converted = sameRest && event.type == otherType && event.button == 2;
        if (untouched) return std::nullopt;
        if (converted) {
            if (sender == 0 || step.button != 1 || step.pid != 0) {
                return Broken{{"foreign-event", "an event that is not a CadMouse's own input was converted: " +
                                                    simulator::machine::applicationEventLine(event)}};
            }
            return std::nullopt;
        }
        return Broken{{"altered", "the event left changed: " + simulator::machine::applicationEventLine(event)}};
    }

    sim::ApplicationEvent cursorNow() const {
        sim::ApplicationEvent cursor;
        const mac::CGPoint at = sim::cursorPosition();
        cursor.x = at.x;
        cursor.y = at.y;
        cursor.flags = sim::cursorFlags();
        return cursor;
    }

    Broken checkAgentState() {
        if (halvorin::heldSender != model_.held()) {
            return Broken{{"held", "heldSender is " + std::to_string(halvorin::heldSender) + ", the model has " +
                                       std::to_string(model_.held())}};
        }
        const TapState tap = model_.tap();
        const sim::TapState real = sim::tapState();
        const bool tapAgrees = (tap == TapState::absent && real == sim::TapState::absent) ||
                               (tap == TapState::enabled && real == sim::TapState::enabled) ||
                               (tap == TapState::disabled && real == sim::TapState::disabled);
        if (!tapAgrees) return Broken{{"tap", "the tap is not in the state the model has"}};
        if (machine_.agentRunning() != model_.running()) {
            return Broken{{"process", std::string("the agent is ") + (machine_.agentRunning() ? "" : "not ") +
                                          "running, unlike in the model"}};
        }
        if (!model_.running()) return std::nullopt;
        const Display& shown = *model_.display();
        const sim::StatusSnapshot snapshot = sim::statusSnapshot();
        const std::string tooltip = "Halvorin \u2014 " + shown.state;
        const mac::NSImageRef icon = halvorin::statusIconCache[shown.iconActive ? 1 : 0];
        if (snapshot.rows.size() != 7 || snapshot.rows[0].title != shown.state ||
            snapshot.rows[3].title != shown.toggle || snapshot.rows[4].hidden != shown.settingsHidden ||
            !snapshot.hasToolTip || snapshot.toolTip != tooltip || !snapshot.hasLabel || snapshot.label != tooltip ||
            icon == nullptr || snapshot.image != icon) {
            return Broken{{"display", "the status item does not show \"" + shown.state + "\" / \"" + shown.toggle +
                                          "\" / icon " + (shown.iconActive ? "active" : "inactive") +
                                          (shown.settingsHidden ? " / settings hidden" : " / settings shown") +
                                          "; it shows \"" + (snapshot.rows.empty() ? "" : snapshot.rows[0].title) +
                                          "\", tooltip \"" + snapshot.toolTip + "\""}};
        }
        return std::nullopt;
    }

    // The long-lived objects of a running agent, by kind.
    KindCounts expectedWhileRunning() const {
        KindCounts counts{};
        at(counts, sim::Kind::statusItem) = 1;
        at(counts, sim::Kind::statusBarButton) = 1;
        at(counts, sim::Kind::menu) = 1;
        at(counts, sim::Kind::menuItem) = 7;
        at(counts, sim::Kind::timer) = 1;
        at(counts, sim::Kind::other) = 1;   // the application object
        at(counts, sim::Kind::string) = 1;  // the tooltip, which is also the label
        const bool tapExists = model_.tap() != TapState::absent;
        at(counts, sim::Kind::tap) = tapExists ? 1 : 0;
        at(counts, sim::Kind::runLoopSource) = tapExists ? 1 : 0;
        // Each icon and the two symbol images its drawing handler keeps.
        at(counts, sim::Kind::image) = 3 * ((model_.icons()[0] ? 1 : 0) + (model_.icons()[1] ? 1 : 0));
        return counts;
    }

    Broken checkObjects() {
        sim::Ledger& ledger = sim::Ledger::instance();
        if (sim::outstandingReferences() != 0 || sim::overReleases() != 0 || sim::staleHandleUses() != 0) {
            return Broken{{"registry", "registry references held: " + std::to_string(sim::outstandingReferences()) +
                                           ", over-releases: " + std::to_string(sim::overReleases()) +
                                           ", stale handle uses: " + std::to_string(sim::staleHandleUses())}};
        }
        if (sim::tapsReleasedWithoutInvalidation() != 0) {
            return Broken{{"taps", std::to_string(sim::tapsReleasedWithoutInvalidation()) +
                                       " tap(s) released without being invalidated"}};
        }
        if (model_.endedInStep()) {
            if (!end_.seen) return Broken{{"process", "the process ended but was never seen ending"}};
            if (end_.overReleased != 0 || end_.withoutPool != 0) {
                return Broken{{"ledger", "at its end the process had over-released " +
                                             std::to_string(end_.overReleased) + " and autoreleased " +
                                             std::to_string(end_.withoutPool) + " object(s) with no pool"}};
            }
            const KindCounts expected = expectedAtEnd();
            if (end_.counts != expected) {
                return Broken{{"ledger", "at its end the process holds " + describeCounts(end_.counts) +
                                             "; expected " + describeCounts(expected)}};
            }
        }
        if (!model_.running()) {
            if (ledger.outstanding() != 0) {
                return Broken{{"ledger", "with no agent running the machine holds " + ledger.describe()}};
            }
            return std::nullopt;
        }
        if (ledger.overReleased() != 0 || ledger.autoreleasedWithoutPool() != 0) {
            return Broken{{"ledger", "over-released: " + std::to_string(ledger.overReleased()) +
                                         ", autoreleased with no pool: " +
                                         std::to_string(ledger.autoreleasedWithoutPool())}};
        }
        if (ledger.poolDepth() != 1) {
            return Broken{{"ledger", "between two turns of the run loop " + std::to_string(ledger.poolDepth()) +
                                         " autorelease pools are open instead of the process's one"}};
        }
        const KindCounts expected = expectedWhileRunning();
        const KindCounts actual = currentCounts();
        if (actual != expected) {
            return Broken{{"ledger", "the running agent holds " + describeCounts(actual) + "; expected " +
                                         describeCounts(expected)}};
        }
        return std::nullopt;
    }

    // What a process leaves to the kernel once it has unwound: only what
    // lives for the whole process and is never given back.
    KindCounts expectedAtEnd() const {
        KindCounts counts{};
        at(counts, sim::Kind::other) = 1;  // the application object
        at(counts, sim::Kind::image) = 3 * ((model_.icons()[0] ? 1 : 0) + (model_.icons()[1] ? 1 : 0));
        return counts;
    }

    const std::vector<Step>& steps_;
    simulator::machine::SimulatedMachine machine_;
    simulator::ScenarioRunner runner_;
    simulator::DiscardingSink sink_;
    AgentModel model_;
    ProcessEnd end_;
    std::vector<sim::Observation> observed_;
    // The sender whose converted press the applications saw last and whose
    // release they have not seen; 0 when none.
    std::uint64_t appHolder_ = 0;
};

}  // namespace

RunResult runSteps(const std::vector<Step>& steps) { return Run(steps).go(); }

}  // namespace halvorin::testing
