// Counts heap allocations made through operator new while a scope is open:
// the test binary replaces the global allocation functions.
#pragma once

#include <cstddef>

namespace enginetest {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Allocations since this scope opened.
    std::size_t count() const;

private:
    std::size_t start_;
};

}  // namespace enginetest
