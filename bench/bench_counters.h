// The counter every benchmark of the input path reports beside its time.
// (bench/run-benchmarks turns the times into shares of the 125 us budget.)
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace bench {

// Heap allocations per call, from the counting allocator's totals before
// and after the timing loop.
inline void reportAllocations(benchmark::State& state, std::size_t allocations) {
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace bench
