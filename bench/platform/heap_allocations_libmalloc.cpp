// Heap allocations on macOS, from libmalloc's logging hook.
//
// While its `malloc_logger` variable holds a function, libmalloc calls it for
// every allocation and free of every zone: Instruments' allocation tracking
// and malloc stack logging work that way. libsystem_malloc exports the
// variable but no public header declares it; its type and flags here are
// those of Apple's published libmalloc source (stack_logging.h). It is looked
// up at run time, so a system without it still runs the benchmarks, on the
// fallback.
//
// The hook is trusted only once it has seen an allocation made for the
// purpose. Otherwise the count falls back to the blocks in use summed over
// every zone (malloc_zone_statistics) before and after: a call that allocates
// and frees again leaves no trace there, hence the counter's other name.
#include "bench/platform/heap_allocations.h"

#include <dlfcn.h>
#include <malloc/malloc.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace bench {

namespace {

using MallocLogger = void(std::uint32_t type, std::uintptr_t arg1, std::uintptr_t arg2, std::uintptr_t arg3,
                          std::uintptr_t result, std::uint32_t framesToSkip);
// An allocation: malloc, calloc, valloc, memalign (a realloc carries this bit
// and the free's).
constexpr std::uint32_t kLogTypeAllocate = 2;

std::atomic<std::uint64_t> allocations{0};
// The thread whose allocations count; none between two loops.
std::atomic<pthread_t> watched{};
MallocLogger* previousLogger = nullptr;

// Runs inside the allocator, on any thread and perhaps under its locks: only
// atomics here, and whatever hook was in place before.
void countAllocation(std::uint32_t type, std::uintptr_t arg1, std::uintptr_t arg2, std::uintptr_t arg3,
                     std::uintptr_t result, std::uint32_t framesToSkip) {
    if ((type & kLogTypeAllocate) != 0 && pthread_equal(pthread_self(), watched.load(std::memory_order_relaxed))) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (previousLogger != nullptr) {
        previousLogger(type, arg1, arg2, arg3, result, framesToSkip + 1);
    }
}

// The hook, put in place for the life of the program at the first count, and
// whether it was seen to count.
bool hookCounts() {
    static const bool counts = [] {
        auto** const slot = static_cast<MallocLogger**>(dlsym(RTLD_DEFAULT, "malloc_logger"));
        if (slot == nullptr) {
            return false;
        }
        previousLogger = *slot;
        *slot = countAllocation;
        watched.store(pthread_self());
        const std::uint64_t before = allocations.load();
        // Through a volatile pointer, so that the compiler cannot drop the pair.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void* const probe = allocate(24);
        std::free(probe);
        const bool seen = allocations.load() != before;
        watched.store(pthread_t{});
        if (!seen) {
            *slot = previousLogger;
        }
        return seen;
    }();
    return counts;
}

std::int64_t blocksInUse() {
    malloc_statistics_t statistics{};
    malloc_zone_statistics(nullptr, &statistics);
    return static_cast<std::int64_t>(statistics.blocks_in_use);
}

}  // namespace

HeapAllocations::HeapAllocations() {
    if (hookCounts()) {
        start_ = static_cast<std::int64_t>(allocations.load());
        watched.store(pthread_self());
    } else {
        start_ = blocksInUse();
    }
}

HeapAllocations::~HeapAllocations() {
    if (hookCounts()) {
        watched.store(pthread_t{});
    }
}

std::int64_t HeapAllocations::count() const {
    return (hookCounts() ? static_cast<std::int64_t>(allocations.load()) : blocksInUse()) - start_;
}

const char* HeapAllocations::counterName() const { return hookCounts() ? "allocs/call" : "kept-blocks/call"; }

}  // namespace bench
