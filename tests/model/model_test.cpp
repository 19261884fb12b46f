// Long seeded random runs of the real agent on the simulated machine, each
// step checked against the independent model. A failure names its seed and
// the shortest failing run it can find, as a halvorin-sim scenario.
//
// The environment may change what runs, and is read strictly: a value that
// is not a whole number (decimal, or hexadecimal after 0x) fails the test
// rather than count as 0.
//   HALVORIN_MODEL_STEPS=N          steps in each shard
//   HALVORIN_MODEL_SEED_BASE=N      other seeds for every run of every shard
//   HALVORIN_MODEL_SEED=N           RandomRun.OneSeed: the run to replay
//   HALVORIN_MODEL_HISTORY=long     RandomRun.OneSeed: a long history's run
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "tests/model/model_run.h"
#include "tests/model/shrink.h"
#include "tests/model/step_generator.h"

#ifndef HALVORIN_MODEL_STEPS_PER_SHARD
#define HALVORIN_MODEL_STEPS_PER_SHARD 100000
#endif
#ifndef HALVORIN_MODEL_SHARDS
#define HALVORIN_MODEL_SHARDS 10
#endif
#ifndef HALVORIN_MODEL_LONG_SHARDS
#define HALVORIN_MODEL_LONG_SHARDS 2
#endif

namespace halvorin::testing {
namespace {

// A run is one machine, booted fresh; the runs of a shard follow each other
// until the shard's steps are done. Most shards run short histories, in
// which the agent quits, is signalled and is launched again as a user's
// does; the last HALVORIN_MODEL_LONG_SHARDS run long ones, one agent process
// for thousands of steps, so that what builds up over time in it is
// explored too.
struct History {
    const char* name;
    std::size_t stepsPerRun;
    StepGenerator::Lifetime lifetime;
};
constexpr History kShort{"short", 400, StepGenerator::Lifetime::comesAndGoes};
constexpr History kLong{"long", 5000, StepGenerator::Lifetime::wholeRun};

History historyOfShard(int shard) {
    return shard >= HALVORIN_MODEL_SHARDS - HALVORIN_MODEL_LONG_SHARDS ? kLong : kShort;
}

std::uint64_t mix(std::uint64_t value) {
    // splitmix64: neighbouring shard and run numbers give unrelated seeds.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// The variable's value: nullopt when it is not set; `error` says what is
// wrong when it is set to anything but a whole number.
std::optional<std::uint64_t> environmentNumber(const char* name, std::string& error) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    std::string_view digits(text);
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || status != std::errc{} || end != digits.data() + digits.size()) {
        error = std::string(name) + "=" + text + " is not a whole number (decimal, or hexadecimal after 0x)";
        return std::nullopt;
    }
    return value;
}

std::vector<Step> stepsFor(std::uint64_t seed, std::size_t count, const History& history) {
    StepGenerator generator(seed, history.lifetime);
    AgentModel state;
    std::vector<Step> steps = generator.opening();
    for (const Step& step : steps) state.apply(step);
    while (steps.size() < count) {
        steps.push_back(generator.next(state));
        state.apply(steps.back());
    }
    return steps;
}

std::string hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// The report of a failing run: its seed, and the shrunk run as a scenario.
std::string report(std::uint64_t seed, const History& history, const std::vector<Step>& steps,
                   const RunResult& failure) {
    const Shrunk shrunk = shrink(steps, failure);
    std::string text = "run with seed " + hex(seed) + " (a " + history.name + " history) fails at step " +
                       std::to_string(failure.failingStep + 1) + " (" + failure.rule + "): " + failure.message + "\n";
    text += "shortest failing run found (" + std::to_string(shrunk.steps.size()) + " steps, " +
            std::to_string(shrunk.runs) + " runs of shrinking), as a halvorin-sim scenario:\n\n";
    for (std::size_t i = 0; i < shrunk.steps.size(); ++i) {
        text += scenarioLine(shrunk.steps[i]) + "\n";
    }
    text += "# the last step fails (" + shrunk.result.rule + "): " + shrunk.result.message + "\n\n";
    text += "again with: HALVORIN_MODEL_SEED=" + hex(seed) + " HALVORIN_MODEL_HISTORY=" + history.name +
            " model_tests --gtest_filter='*OneSeed*'\n";
    return text;
}

class RandomRuns : public ::testing::TestWithParam<int> {};

TEST_P(RandomRuns, AgreeWithTheModelAtEveryStep) {
    std::string error;
    const std::size_t total = environmentNumber("HALVORIN_MODEL_STEPS", error).value_or(HALVORIN_MODEL_STEPS_PER_SHARD);
    const std::uint64_t base = environmentNumber("HALVORIN_MODEL_SEED_BASE", error).value_or(0);
    ASSERT_EQ(error, "");
    const History history = historyOfShard(GetParam());
    const auto started = std::chrono::steady_clock::now();
    std::size_t done = 0;
    for (std::uint64_t run = 0; done < total; ++run) {
        // With no base, the seeds every earlier report named.
        const std::uint64_t seed = mix(((static_cast<std::uint64_t>(GetParam()) << 32) | run) ^ base);
        const std::vector<Step> steps = stepsFor(seed, std::min(history.stepsPerRun, total - done + 7), history);
        const RunResult result = runSteps(steps);
        ASSERT_NE(result.outcome, RunResult::Outcome::notRunnable) << "seed " << hex(seed);
        if (result.outcome == RunResult::Outcome::failed) {
            FAIL() << report(seed, history, steps, result);
        }
        done += steps.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("shard %d (%s histories, seed base %s): %zu steps in %.2f s, %.0f steps/s\n", GetParam(),
                history.name, hex(base).c_str(), done, seconds, static_cast<double>(done) / seconds);
    RecordProperty("steps", static_cast<int>(done));
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomRuns, ::testing::Range(0, HALVORIN_MODEL_SHARDS));

// Replays one run by its seed, as a failure report names it.
TEST(RandomRun, OneSeed) {
    std::string error;
    const std::optional<std::uint64_t> seed = environmentNumber("HALVORIN_MODEL_SEED", error);
    ASSERT_EQ(error, "");
    if (!seed) GTEST_SKIP() << "set HALVORIN_MODEL_SEED to replay one run";
    const char* name = std::getenv("HALVORIN_MODEL_HISTORY");
    const std::string_view wanted = name == nullptr ? kShort.name : name;
    ASSERT_TRUE(wanted == kShort.name || wanted == kLong.name)
        << "HALVORIN_MODEL_HISTORY=" << wanted << " is neither short nor long";
    const History history = wanted == kLong.name ? kLong : kShort;
    const std::vector<Step> steps = stepsFor(*seed, history.stepsPerRun, history);
    const RunResult result = runSteps(steps);
    if (result.outcome == RunResult::Outcome::failed) FAIL() << report(*seed, history, steps, result);
    EXPECT_EQ(result.outcome, RunResult::Outcome::passed);
}

}  // namespace
}  // namespace halvorin::testing
