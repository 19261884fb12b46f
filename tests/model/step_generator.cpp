#include "tests/model/step_generator.h"

namespace halvorin::testing {

std::vector<Step> StepGenerator::opening() {
    std::vector<Step> steps;
    for (DeviceRole role : kDeviceRoles) steps.push_back(plug(role));
    Step trust;
    trust.kind = Step::Kind::trust;
    trust.on = true;
    steps.push_back(trust);
    Step launch;
    launch.kind = Step::Kind::launch;
    steps.push_back(launch);
    return steps;
}

Step StepGenerator::plug(DeviceRole role) {
    Step step;
    step.kind = Step::Kind::plug;
    step.role = role;
    step.sender = nextSender_++;
    step.depth = static_cast<unsigned>(std::uniform_int_distribution<int>(0, 4)(random_));
    return step;
}

Step StepGenerator::next(const AgentModel& state) {
    for (;;) {
        Step step = candidate(state);
        const bool ends = step.kind == Step::Kind::signal || (step.kind == Step::Kind::menuRow && step.row == 7);
        if (lifetime_ == Lifetime::wholeRun && ends) continue;
        if (state.accepts(step)) return step;
    }
}

Step StepGenerator::input(const AgentModel& /*state*/) {
    Step step;
    step.kind = Step::Kind::input;
    if (chance(0.04)) {
        // No sender, or one that names no device at all.
        step.byName = false;
        step.sender = chance(0.5) ? 0 : 0x7000000000 + static_cast<std::uint64_t>(random_() % 4);
        step.action = pick<MouseAction>({MouseAction::down, MouseAction::drag, MouseAction::up});
    } else {
        // The CadMice are the ones that matter most.
        static const std::vector<DeviceRole> weighted = {
            DeviceRole::cadMouseA, DeviceRole::cadMouseA, DeviceRole::cadMouseA, DeviceRole::cadMouseB,
            DeviceRole::cadMouseB, DeviceRole::cadMouseB, DeviceRole::trackpad,  DeviceRole::otherMouse,
            DeviceRole::lookalike};
        step.role = pick(weighted);
        bool& pressed = pressed_[static_cast<int>(step.role)];
        if (chance(0.8)) {
            // As a hand does it: press, some drags, release.
            if (!pressed) {
                step.action = MouseAction::down;
                pressed = true;
            } else if (chance(0.6)) {
                step.action = MouseAction::drag;
            } else {
                step.action = MouseAction::up;
                pressed = false;
            }
        } else {
            step.action = pick<MouseAction>({MouseAction::down, MouseAction::drag, MouseAction::up});
        }
    }
    if (chance(0.06)) step.button = pick<std::int64_t>({0, 2, 3, 4});
    if (chance(0.06)) step.pid = pick<std::int64_t>({321, 9876});
    return step;
}

Step StepGenerator::candidate(const AgentModel& state) {
    Step step;
    if (!state.running() && chance(0.35)) {
        step.kind = Step::Kind::launch;
        return step;
    }
    const int roll = std::uniform_int_distribution<int>(0, 999)(random_);
    if (roll < 480) return input(state);
    if (roll < 600) {
        step.kind = Step::Kind::wait;
        step.seconds = pick<double>({0.25, 0.5, 0.75, 1.0, 1.0, 1.5, 2.25, 3.0});
        return step;
    }
    if (roll < 640) {
        step.kind = Step::Kind::trust;
        step.on = chance(0.6);
        return step;
    }
    if (roll < 650) {
        // A PostEvent grant given or taken away apart from trust, now and then.
        using Access = simulator::scenario::SetPostAccess::Access;
        step.kind = Step::Kind::postAccess;
        step.postAccess = pick<Access>({Access::followsTrust, Access::followsTrust, Access::on, Access::off});
        return step;
    }
    if (roll < 700) {
        step.kind = Step::Kind::menuRow;
        step.row = 4;
        return step;
    }
    if (roll < 730) {
        step.kind = chance(0.5) ? Step::Kind::menuOpen : Step::Kind::menuClose;
        return step;
    }
    if (roll < 750) {
        step.kind = Step::Kind::menuRow;
        // Not the separators (3, 6), which a scenario cannot choose.
        step.row = pick<int>({1, 2, 5, 5});
        return step;
    }
    if (roll < 756) {
        step.kind = Step::Kind::menuRow;
        step.row = 7;
        return step;
    }
    if (roll < 766) {
        step.kind = Step::Kind::signal;
        step.interrupt = chance(0.5);
        return step;
    }
    if (roll < 790) {
        step.kind = Step::Kind::tapTimeout;
        return step;
    }
    if (roll < 810) {
        step.kind = Step::Kind::tapUserInput;
        return step;
    }
    if (roll < 850) {
        step.kind = Step::Kind::fault;
        step.fault = pick<Fault>({Fault::tapCreate, Fault::currentEvent, Fault::mouseEvent});
        // Faults are short-lived mostly, so that the agent also gets to work.
        step.on = chance(0.4);
        return step;
    }
    if (roll < 875) {
        step.kind = Step::Kind::unplug;
        step.role = pick(std::vector<DeviceRole>(std::begin(kDeviceRoles), std::end(kDeviceRoles)));
        return step;
    }
    if (roll < 915) {
        // A device comes back with a fresh ID.
        DeviceRole role = pick(std::vector<DeviceRole>(std::begin(kDeviceRoles), std::end(kDeviceRoles)));
        pressed_[static_cast<int>(role)] = false;
        return plug(role);
    }
    if (roll < 955) {
        step.kind = Step::Kind::cursor;
        step.x = static_cast<double>(std::uniform_int_distribution<int>(-200, 3000)(random_)) / 4.0;
        step.y = static_cast<double>(std::uniform_int_distribution<int>(-200, 2000)(random_)) / 4.0;
        step.flags = pick<std::uint64_t>({0, 0, 0x20000, 0x100000, 0x80000, 0x1a0000});
        return step;
    }
    if (roll < 975) {
        step.kind = Step::Kind::storedSetting;
        const int which = std::uniform_int_distribution<int>(0, 2)(random_);
        if (which < 2) step.stored = which == 1;
        return step;
    }
    step.kind = Step::Kind::infoLogging;
    step.on = chance(0.7);
    return step;
}

}  // namespace halvorin::testing
