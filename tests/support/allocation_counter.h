// Heap allocations made in this program: every operator new, and every call
// of malloc, calloc and realloc, the C library's own included (its printf
// family, say). A test or benchmark binary that compiles in
// allocation_counter.cpp counts them all, so that "no heap allocation" means
// none of any kind, by the core, the simulated platform or a library.
#pragma once

#include <cstddef>

namespace halvorin::testing {

// Allocations since the program started (or, under AddressSanitizer, since
// the counter was set up, before main); never reset. Counting costs one add,
// so the count can stay on in benchmarks.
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
