// A status-icon request that finds its slot filled: what every reconciliation
// after the first two pays.
#include <benchmark/benchmark.h>

#include "agent/status_icon.h"
#include "bench/bench_counters.h"
#include "platform/sim/control/lifetime.h"
#include "simulator/machine/process_start.h"
#include "tests/support/allocation_counter.h"

namespace bench {
namespace {

void cachedStatusIcon(benchmark::State& state) {
    {
        mac::AutoreleasePool pool;
        halvorin::statusIconForState(false);
        halvorin::statusIconForState(true);
    }
    bool tapActive = false;
    const std::size_t allocationsBefore = halvorin::testing::allocationsSoFar();
    for (auto _ : state) {
        benchmark::DoNotOptimize(halvorin::statusIconForState(tapActive));
        tapActive = !tapActive;
    }
    reportAllocations(state, halvorin::testing::allocationsSoFar() - allocationsBefore);

    sim::bootMachine();
    simulator::machine::startAgentProcess();
}
BENCHMARK(cachedStatusIcon)->Name("statusIconForState/cached");

}  // namespace
}  // namespace bench
