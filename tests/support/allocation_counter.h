// Heap allocations made through operator new in this program. A test or
// benchmark binary that links allocation_counter.cpp replaces the global
// allocation functions with counting ones, so every allocation of the core
// and of the simulated platform passes through the count.
#pragma once

#include <cstddef>

namespace halvorin::testing {

// Allocations since the program started; never reset. Counting costs one
// add, so the count can stay on in benchmarks.
std::size_t allocationsSoFar();

// The allocations made while a scope is open.
class AllocationCount {
public:
    AllocationCount() : start_(allocationsSoFar()) {}
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    std::size_t count() const { return allocationsSoFar() - start_; }

private:
    std::size_t start_;
};

}  // namespace halvorin::testing
