#include "simulator/machine/simulated_machine.h"

#include <csignal>
#include <limits>
#include <variant>

#include "agent/agent_main.h"
#include "agent/status_icon.h"
#include "engine/quartz_event_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/log.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/user_defaults_domains.h"
#include "platform/sim/control/window_server.h"
#include "report/field_report.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/transcript_format.h"
#include "simulator/noted_signals.h"
#include "simulator/scenario/text_escape.h"

namespace simulator::machine {

using namespace scenario;

namespace {

// A scenario cannot describe a chain the registry has no room for.
static_assert(kMaximumDepth == sim::DeviceSetup::kMaxDepth);
// The simulated Mac's one application is the agent.
static_assert(sim::kAgentBundleIdentifier == std::string_view(halvorin::kBundleIdentifier));

// The line on standard error for a defaults file that reads as damaged.
std::string damageNotice(const std::string& path, const sim::disk::DefaultsFileDamage& damage,
                         const std::string& keptAs) {
    std::string where = damage.line == 0 ? "" : "line " + std::to_string(damage.line) + ": ";
    std::string what = damage.problem;
    if (damage.key) what += " (" + keyText(*damage.key) + ")";
    return "defaults file " + escapedLineText(path) + ": " + where + escapedLineText(what) +
           "; reading it as empty (the next write keeps it as " + escapedLineText(keptAs) + ")";
}

std::optional<std::string> propertyValue(const Property& property, sim::PropertyValue& out) {
    const Value& value = property.value;
    switch (value.kind) {
    case Value::Kind::string:
        out = sim::PropertyValue(value.text);
        return std::nullopt;
    case Value::Kind::integer: {
        constexpr auto highest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (value.negative) {
            // At most 2^63, which is exactly the lowest 64-bit value.
            out = sim::PropertyValue(static_cast<long long>(0 - value.magnitude));
            return std::nullopt;
        }
        if (value.magnitude > highest) {
            return property.key + ": " + std::to_string(value.magnitude) +
                   " does not fit the registry's signed 64-bit numbers";
        }
        out = sim::PropertyValue(static_cast<long long>(value.magnitude));
        return std::nullopt;
    }
    case Value::Kind::fraction:
        out = sim::PropertyValue(value.fraction);
        return std::nullopt;
    case Value::Kind::boolean:
        out = sim::PropertyValue(value.boolean);
        return std::nullopt;
    case Value::Kind::data:
        out = sim::PropertyValue::data(value.bytes);
        return std::nullopt;
    }
    return "unknown kind of value";
}

std::uint32_t rightButtonType(MouseInput::Action action) {
    switch (action) {
    case MouseInput::Action::down: return mac::kCGEventRightMouseDown;
    case MouseInput::Action::drag: return mac::kCGEventRightMouseDragged;
    case MouseInput::Action::up: return mac::kCGEventRightMouseUp;
    }
    return mac::kCGEventRightMouseDown;
}

sim::Fault faultOf(SetFailure::Call call) {
    switch (call) {
    case SetFailure::Call::tapCreate: return sim::Fault::tapCreate;
    case SetFailure::Call::currentEvent: return sim::Fault::currentEvent;
    case SetFailure::Call::mouseEvent: return sim::Fault::mouseEvent;
    }
    return sim::Fault::tapCreate;
}

// What the status button shows, as someone looking at the menu bar would
// tell: the icon is active when its picture has the solid mouse in it (the
// right button filled), inactive otherwise.
IconShown iconShown(mac::NSImageRef image) {
    if (image == nullptr) {
        return IconShown::none;
    }
    if (sim::imageSymbolName(image) == halvorin::kFilledMouseSymbol) {
        return IconShown::active;
    }
    const mac::NSSize size = sim::imageSize(image);
    const sim::RecordedDrawing drawing = sim::recordDrawing(image, {{0.0, 0.0}, size});
    for (const sim::DrawingRecord& record : drawing.ops) {
        if (record.op == sim::DrawingRecord::Op::drawImage && record.imageName == halvorin::kFilledMouseSymbol) {
            return IconShown::active;
        }
    }
    return IconShown::inactive;
}

void showStatus(TranscriptSink& transcript) {
    const sim::StatusSnapshot snapshot = sim::statusSnapshot();
    transcript.add(statusLine(snapshot, iconShown(snapshot.image)));
    for (std::size_t row = 0; row < snapshot.rows.size(); ++row) {
        transcript.add(menuRowLine(row + 1, snapshot.rows[row]));
    }
}

// The row a scenario names, counted from 1, in the menu as it stands; or
// why it names none that can be chosen. A name is the action the row sends;
// the two rows that send none, the state and then the description, are
// named in their order.
std::variant<std::size_t, std::string> rowOf(const sim::StatusSnapshot& menu, const MenuRow& row) {
    const std::vector<sim::StatusSnapshot::Row>& rows = menu.rows;
    if (const auto* number = std::get_if<std::uint64_t>(&row)) {
        if (rows.empty()) {
            return std::string("the agent's status item has no menu");
        }
        if (*number > rows.size()) {
            return "there is no row " + std::to_string(*number) + "; the rows are 1 to " + std::to_string(rows.size());
        }
        if (rows[*number - 1].separator) {
            return "row " + std::to_string(*number) + " is a separator, which cannot be chosen";
        }
        return static_cast<std::size_t>(*number);
    }
    const RowName name = std::get<RowName>(row);
    mac::Selector action = mac::Selector::none;
    std::size_t inertBefore = 0;  // how many rows that send nothing come first
    switch (name) {
    case RowName::state: break;
    case RowName::description: inertBefore = 1; break;
    case RowName::toggle: action = mac::Selector::toggleEnabled; break;
    case RowName::settings: action = mac::Selector::openPermissions; break;
    case RowName::quit: action = mac::Selector::terminate; break;
    }
    for (std::size_t index = 0; index < rows.size(); ++index) {
        if (rows[index].separator || rows[index].action != action) {
            continue;
        }
        if (action != mac::Selector::none || inertBefore-- == 0) {
            return index + 1;
        }
    }
    for (const RowNameWord& named : kNamedRows) {
        if (named.name == name) {
            return std::string("the status menu has no ") + named.word + " row";
        }
    }
    return std::string("the status menu has no such row");
}

}  // namespace

SimulatedMachine::SimulatedMachine(TimeMode time)
    : time_(time),
      boot_(std::chrono::steady_clock::now()),
      process_(time == TimeMode::realTime ? AgentProcess::Signals::processWide
                                          : AgentProcess::Signals::onlyWhenRaised) {
    // Whatever an earlier machine in this run left behind goes.
    sim::bootMachine();
    startAgentProcess();
}

std::optional<std::string> SimulatedMachine::keepDefaultsIn(const std::string& path) {
    const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
    if (use.refused) {
        return use.refused;
    }
    if (use.damage) {
        notices_.push_back(damageNotice(path, *use.damage, use.keptAs));
    }
    return std::nullopt;
}

SimulatedMachine::~SimulatedMachine() {
    process_.stop();
    sim::Journal::instance().clear();
}

double SimulatedMachine::secondsSinceBoot() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - boot_).count();
}

void SimulatedMachine::onMainThread(const std::function<void()>& work) {
    if (process_.running()) {
        process_.perform(work);
    } else {
        work();
    }
}

void SimulatedMachine::syncClock() {
    if (time_ == TimeMode::realTime) {
        const double now = secondsSinceBoot();
        onMainThread([now] { sim::RunLoop::main().fireDue(now); });
    }
}

void SimulatedMachine::drainJournal(TranscriptSink& transcript) {
    sim::Journal::instance().drain([&](const sim::Observation& observation) {
        if (observationInspector_) {
            observationInspector_(observation);
        }
        transcript.add(observationLine(observation));
    });
}

std::optional<std::string> SimulatedMachine::wait(std::chrono::nanoseconds duration) {
    const sim::Ticks ticks = duration.count();
    if (ticks > sim::RunLoop::main().ticksLeft()) {
        return "the wait would run past the end of the simulated clock (2^63 ns, about 292 years after boot)";
    }
    const sim::Ticks end = sim::RunLoop::main().nowTicks() + ticks;
    onMainThread([ticks] { sim::RunLoop::main().advanceTicks(ticks); });
    // A process that ended during the wait stopped its clock there; the
    // machine's time goes on to the end all the same.
    if (const sim::Ticks behind = end - sim::RunLoop::main().nowTicks(); behind > 0) {
        sim::RunLoop::main().advanceTicks(behind);
    }
    return std::nullopt;
}

std::chrono::nanoseconds SimulatedMachine::clockLeft() const {
    return std::chrono::nanoseconds(sim::RunLoop::main().ticksLeft());
}

struct SimulatedMachine::Visit {
    SimulatedMachine& machine;
    TranscriptSink& transcript;

    std::optional<std::string> operator()(const PlugDevice& command) const {
        sim::DeviceSetup setup;
        setup.sender = command.sender;
        setup.depth = command.depth ? static_cast<int>(*command.depth) : sim::DeviceSetup::kNoHidDevice;
        for (const Property& property : command.properties) {
            sim::PropertyValue value{false};
            if (auto error = propertyValue(property, value)) {
                return error;
            }
            setup.properties.emplace_back(property.key, std::move(value));
        }
        std::optional<std::string> failure;
        machine.onMainThread([&] {
            std::string error;
            if (sim::plugDevice(setup, &error) == 0) {
                failure = error;
            }
        });
        return failure;
    }

    std::optional<std::string> operator()(const UnplugDevice& command) const {
        bool unplugged = false;
        machine.onMainThread([&] { unplugged = sim::unplugDevice(command.sender); });
        if (!unplugged) {
            return "device " + command.name + " is not plugged in";
        }
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetTrust& command) const {
        machine.onMainThread([&] { sim::setTrusted(command.trusted); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetPostAccess& command) const {
        const sim::PostEventAccess access = command.access == SetPostAccess::Access::on    ? sim::PostEventAccess::granted
                                            : command.access == SetPostAccess::Access::off ? sim::PostEventAccess::refused
                                                                                           : sim::PostEventAccess::followsTrust;
        machine.onMainThread([&] { sim::setPostEventAccess(access); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetDefault& command) const {
        machine.onMainThread([&] { sim::setDefault(command.key, command.value); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetCursor& command) const {
        machine.onMainThread([&] { sim::setCursor(command.x, command.y, command.flags); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetFailure& command) const {
        machine.onMainThread([&] { sim::setFault(faultOf(command.call), command.failing); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SetInfoLogging& command) const {
        machine.onMainThread([&] { sim::setInfoLogging(command.enabled); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const Launch&) const {
        machine.process_.launch();
        return std::nullopt;
    }

    std::optional<std::string> operator()(const SendSignal& command) const {
        machine.process_.raise(command.which == SendSignal::Which::term ? SIGTERM : SIGINT);
        return std::nullopt;
    }

    std::optional<std::string> operator()(const Wait& command) const { return machine.wait(command.duration); }

    std::optional<std::string> operator()(const Menu& command) const {
        std::optional<std::string> failure;
        machine.process_.perform([&] {
            switch (command.action) {
            case Menu::Action::open:
                if (!sim::openMenu()) {
                    failure = "the agent has no status menu to open";
                }
                break;
            case Menu::Action::close:
                sim::closeMenu();
                break;
            case Menu::Action::choose: {
                const sim::StatusSnapshot snapshot = sim::statusSnapshot();
                const auto row = rowOf(snapshot, command.row);
                if (const auto* refused = std::get_if<std::string>(&row)) {
                    failure = *refused;
                } else if (const std::size_t number = std::get<std::size_t>(row); snapshot.rows[number - 1].hidden) {
                    transcript.add(hiddenRowLine(number));
                } else {
                    sim::chooseMenuRow(static_cast<int>(number));
                }
                break;
            }
            }
        });
        return failure;
    }

    std::optional<std::string> operator()(const MouseInput& command) const {
        machine.onMainThread([&] {
            sim::deliverDeviceEvent(rightButtonType(command.action), command.sender, command.button,
                                    command.pid);
        });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const DisableTap& command) const {
        const std::uint32_t notification = command.cause == DisableTap::Cause::timeout
                                               ? mac::kCGEventTapDisabledByTimeout
                                               : mac::kCGEventTapDisabledByUserInput;
        machine.onMainThread([notification] { sim::disableTaps(notification); });
        return std::nullopt;
    }

    std::optional<std::string> operator()(const RunReport&) const {
        // A program of its own beside the agent: it holds nothing of the
        // agent's, and gives back everything it takes before it ends.
        halvorin::report::FieldReport report;
        machine.onMainThread([&] {
            halvorin::report::ReportOptions options;
            options.madeBy = "halvorin-report, as halvorin-sim runs it on its simulated Mac";
            // A signal to stop the run stops a long report as it stops a
            // long wait, between two steps: between two devices.
            options.stopAsked = [] { return simulator::notedSignal() != 0; };
            report = halvorin::report::makeFieldReport(options);
        });
        // What a stopped report made is no report: none of it is written.
        if (report.stopped) {
            return std::nullopt;
        }
        for (const std::string& line : report.lines) {
            transcript.add(reportLine(line));
        }
        return std::nullopt;
    }

    std::optional<std::string> operator()(const Show& command) const {
        machine.drainJournal(transcript);
        switch (command.what) {
        case Show::What::status:
            machine.onMainThread([&] { showStatus(transcript); });
            break;
        case Show::What::tap:
            transcript.add(tapLine(sim::tapState()));
            break;
        case Show::What::defaults:
            for (const auto& [key, value] : sim::defaultsSnapshot()) {
                transcript.add(defaultLine(key, value));
            }
            break;
        }
        return std::nullopt;
    }
};

std::optional<std::string> SimulatedMachine::execute(const Command& command, TranscriptSink& transcript) {
    syncClock();
    std::optional<std::string> failure = std::visit(Visit{*this, transcript}, command);
    drainJournal(transcript);
    // A write of the defaults file that failed stops the run at the command
    // that wrote, after what it did.
    if (std::optional<std::string> writeFailure = sim::takeDefaultsWriteFailure(); writeFailure && !failure) {
        failure = escapedLineText(*writeFailure);
    }
    return failure;
}

std::optional<std::chrono::steady_clock::time_point> SimulatedMachine::nextTimerDue() const {
    const double due = sim::RunLoop::main().nextDueTime();
    if (due < 0.0) {
        return std::nullopt;
    }
    return boot_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(due));
}

void SimulatedMachine::runDueTimers(TranscriptSink& transcript) {
    syncClock();
    drainJournal(transcript);
}

}  // namespace simulator::machine
