// The tap callback, path by path, with the floor references beside it.
#include <benchmark/benchmark.h>

#include "bench/bench_counters.h"
#include "bench/input_paths.h"
#include "tests/support/allocation_counter.h"

namespace bench {
namespace {

void runPath(benchmark::State& state, Path path) {
    InputPathRig rig(path);
    // Outside the loop: the first calls make the classifier's constants and
    // grow the simulated platform's tables to their working size.
    for (int warmUp = 0; warmUp < 16; ++warmUp) {
        rig.prepare();
        rig.run();
    }
    if (!rig.didItsWork()) {
        state.SkipWithError("the path did not take the branch it stands for");
        return;
    }

    const std::size_t allocationsBefore = halvorin::testing::allocationsSoFar();
    for (auto _ : state) {
        rig.prepare();
        rig.run();
    }
    reportAllocations(state, halvorin::testing::allocationsSoFar() - allocationsBefore);
}

void registerPaths() {
    for (const PathInfo& info : kPaths) {
        const Path path = info.path;
        benchmark::RegisterBenchmark((std::string("callback/") + info.name).c_str(),
                                     [path](benchmark::State& state) { runPath(state, path); });
    }
}

// Registered before main runs, like the BENCHMARK macro does.
const bool registered = (registerPaths(), true);

}  // namespace
}  // namespace bench
