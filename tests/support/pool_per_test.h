// A test that runs inside an autorelease pool, as the agent's code runs
// inside a turn of the run loop: whatever the platform autoreleases for the
// test lives until the turn ends. Layered over the test's own fixture (a
// bare test, a fresh simulated machine, the icon tests' process), and
// written against the seam alone, so that the platform contract uses it on
// a Mac too.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "platform/core_foundation.h"

namespace halvorin::testing {

template <class Fixture = ::testing::Test>
class PoolPerTest : public Fixture {
protected:
    // The fixture's own start first, then the turn's pool.
    void SetUp() override {
        Fixture::SetUp();
        pool_.emplace();
    }
    // The pool drains before the fixture's own end looks at what is left.
    void TearDown() override {
        closePool();
        Fixture::TearDown();
    }

    // Ends the current turn and begins the next: drains the pool and opens
    // a fresh one.
    void drainPool() {
        closePool();
        pool_.emplace();
    }
    // Ends the turn: drains its pool; nothing is open until the test ends.
    void closePool() { pool_.reset(); }

private:
    std::optional<mac::AutoreleasePool> pool_;
};

}  // namespace halvorin::testing
