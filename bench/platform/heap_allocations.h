// Heap allocations made on this thread while a benchmark's loop runs, counted
// as far as the machine's allocator lets a program count them: the claim the
// input path must keep on the real frameworks is that a drag and a release
// allocate nothing, in the core or in the platform's own calls.
//
// Two ways, one per allocator (the platform layer does not matter, the C
// library does):
// - the GNU C library: every malloc, calloc, realloc and operator new of the
//   process, through the counting allocator the tests use;
// - macOS: every allocation of every malloc zone, from libmalloc's logging
//   hook, checked on one allocation of its own before it is trusted; if the
//   hook does not see it, the blocks in use of all zones before and after the
//   loop, which see only what a call keeps, not what it frees again.
#pragma once

#include <cstdint>

namespace bench {

class HeapAllocations {
public:
    // Starts counting this thread's allocations.
    HeapAllocations();
    ~HeapAllocations();
    HeapAllocations(const HeapAllocations&) = delete;
    HeapAllocations& operator=(const HeapAllocations&) = delete;

    // Allocations since the start (or the change in blocks in use, when that
    // is all that can be had, which may be below 0).
    std::int64_t count() const;
    // The counter's name in the report: "allocs/call", or "kept-blocks/call"
    // for the change in blocks in use.
    const char* counterName() const;

private:
    std::int64_t start_;
};

}  // namespace bench
