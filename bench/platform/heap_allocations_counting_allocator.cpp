// Heap allocations with the GNU C library: the counting allocator of the
// tests (tests/support/allocation_counter.cpp, compiled into this program)
// replaces malloc and its relatives and every operator new, and counts each
// call. The benchmarks run on one thread, so the process's count is the
// thread's.
#include "bench/platform/heap_allocations.h"

#include "tests/support/allocation_counter.h"

namespace bench {

HeapAllocations::HeapAllocations() : start_(static_cast<std::int64_t>(halvorin::testing::allocationsSoFar())) {}

HeapAllocations::~HeapAllocations() = default;

std::int64_t HeapAllocations::count() const {
    return static_cast<std::int64_t>(halvorin::testing::allocationsSoFar()) - start_;
}

const char* HeapAllocations::counterName() const { return "allocs/call"; }

}  // namespace bench
