// Random steps for a seeded run: long interleavings of presses, drags and
// releases from every device, posted events, odd buttons, unplugs and fresh
// devices, trust, the menu, tap disables, failing calls, time, signals and
// relaunches. The same seed always gives the same steps.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "tests/model/agent_model.h"
#include "tests/model/model_step.h"

namespace halvorin::testing {

class StepGenerator {
public:
    // How long one agent process lives: as a user's come and go (quits,
    // signals, relaunches), or all of a run, its state building up over
    // thousands of steps from its one launch.
    enum class Lifetime { comesAndGoes, wholeRun };

    explicit StepGenerator(std::uint64_t seed, Lifetime lifetime = Lifetime::comesAndGoes)
        : random_(seed), lifetime_(lifetime) {}

    // The machine as every run starts: all devices plugged in, trusted,
    // the agent launched.
    std::vector<Step> opening();
    // One more step that `state` accepts.
    Step next(const AgentModel& state);

private:
    Step candidate(const AgentModel& state);
    Step plug(DeviceRole role);
    Step input(const AgentModel& state);
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    template <class T>
    const T& pick(const std::vector<T>& values) {
        return values[std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random_)];
    }

    std::mt19937_64 random_;
    Lifetime lifetime_;
    std::uint64_t nextSender_ = 0x2000000001;
    // Which devices the user is pressing, to make presses, drags and
    // releases come in the order a hand makes them most of the time.
    bool pressed_[5] = {};
};

}  // namespace halvorin::testing
