// Long seeded random runs of the real agent on the simulated machine, each
// step checked against the independent model. A failure names its seed and
// the shortest failing run it can find, as a halvorin-sim scenario.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/model/model_run.h"
#include "tests/model/shrink.h"
#include "tests/model/step_generator.h"

#ifndef HALVORIN_MODEL_STEPS_PER_SHARD
#define HALVORIN_MODEL_STEPS_PER_SHARD 100000
#endif
#ifndef HALVORIN_MODEL_SHARDS
#define HALVORIN_MODEL_SHARDS 10
#endif

namespace halvorin::testing {
namespace {

// Steps in one run on one fresh machine; the runs of a shard follow each
// other until the shard's steps are done.
constexpr std::size_t kStepsPerRun = 400;

std::uint64_t mix(std::uint64_t value) {
    // splitmix64: neighbouring shard and run numbers give unrelated seeds.
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

std::size_t stepsPerShard() {
    if (const char* text = std::getenv("HALVORIN_MODEL_STEPS")) return std::strtoull(text, nullptr, 0);
    return HALVORIN_MODEL_STEPS_PER_SHARD;
}

std::vector<Step> stepsFor(std::uint64_t seed, std::size_t count) {
    StepGenerator generator(seed);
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
std::string report(std::uint64_t seed, const std::vector<Step>& steps, const RunResult& failure) {
    const Shrunk shrunk = shrink(steps, failure);
    std::string text = "run with seed " + hex(seed) + " fails at step " + std::to_string(failure.failingStep + 1) +
                       " (" + failure.rule + "): " + failure.message + "\n";
    text += "shortest failing run found (" + std::to_string(shrunk.steps.size()) + " steps, " +
            std::to_string(shrunk.runs) + " runs of shrinking), as a halvorin-sim scenario:\n\n";
    for (std::size_t i = 0; i < shrunk.steps.size(); ++i) {
        text += scenarioLine(shrunk.steps[i]) + "\n";
    }
    text += "# the last step fails (" + shrunk.result.rule + "): " + shrunk.result.message + "\n\n";
    text += "again with: HALVORIN_MODEL_SEED=" + hex(seed) + " model_tests --gtest_filter='*OneSeed*'\n";
    return text;
}

class RandomRuns : public ::testing::TestWithParam<int> {};

TEST_P(RandomRuns, AgreeWithTheModelAtEveryStep) {
    const std::size_t total = stepsPerShard();
    const auto started = std::chrono::steady_clock::now();
    std::size_t done = 0;
    for (std::uint64_t run = 0; done < total; ++run) {
        const std::uint64_t seed = mix((static_cast<std::uint64_t>(GetParam()) << 32) | run);
        const std::vector<Step> steps = stepsFor(seed, std::min(kStepsPerRun, total - done + 7));
        const RunResult result = runSteps(steps);
        ASSERT_NE(result.outcome, RunResult::Outcome::notRunnable) << "seed " << hex(seed);
        if (result.outcome == RunResult::Outcome::failed) {
            FAIL() << report(seed, steps, result);
        }
        done += steps.size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("shard %d: %zu steps in %.2f s, %.0f steps/s\n", GetParam(), done, seconds,
                static_cast<double>(done) / seconds);
    RecordProperty("steps", static_cast<int>(done));
}

INSTANTIATE_TEST_SUITE_P(Shards, RandomRuns, ::testing::Range(0, HALVORIN_MODEL_SHARDS));

// Replays one run by its seed, as a failure report names it.
TEST(RandomRun, OneSeed) {
    const char* text = std::getenv("HALVORIN_MODEL_SEED");
    if (text == nullptr) GTEST_SKIP() << "set HALVORIN_MODEL_SEED to replay one run";
    const std::uint64_t seed = std::strtoull(text, nullptr, 0);
    const std::vector<Step> steps = stepsFor(seed, kStepsPerRun);
    const RunResult result = runSteps(steps);
    if (result.outcome == RunResult::Outcome::failed) FAIL() << report(seed, steps, result);
    EXPECT_EQ(result.outcome, RunResult::Outcome::passed);
}

}  // namespace
}  // namespace halvorin::testing
