// The counter the zero-allocation tests and the benchmarks rely on: it sees
// the C library's allocations as well as operator new's.
#include "tests/support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace halvorin::testing {
namespace {

// Kept where the optimiser cannot see them go unused.
void* volatile kept = nullptr;

TEST(AllocationCounter, CountsEveryKindOfAllocation) {
    struct Case {
        const char* what;
        void* (*allocate)();
    };
    const Case cases[] = {
        {"operator new", [] { return static_cast<void*>(new int(1)); }},
        {"malloc", [] { return std::malloc(24); }},
        {"calloc", [] { return std::calloc(3, 8); }},
        {"realloc of nothing", [] { return std::realloc(nullptr, 40); }},
        {"the C library's own (strdup)", [] { return static_cast<void*>(::strdup("copied by the library")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AllocationCount count;
        kept = c.allocate();
        EXPECT_EQ(count.count(), 1u);
        if (std::string(c.what) == "operator new") {
            delete static_cast<int*>(kept);
        } else {
            std::free(kept);
        }
    }
}

TEST(AllocationCounter, FormattingIntegersIntoABufferAllocatesNothing) {
    char text[240];
    AllocationCount count;
    std::snprintf(text, sizeof text, "Converted event %u to %u, sender %llu", 4u, 26u, 4294967552ull);
    EXPECT_EQ(count.count(), 0u);
    EXPECT_STREQ(text, "Converted event 4 to 26, sender 4294967552");
}

}  // namespace
}  // namespace halvorin::testing
