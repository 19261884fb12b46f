// A freshly booted simulated machine for every test, and the check that
// what the test ran left nothing behind in the registry or among the
// objects.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/control/io_registry.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/window_server.h"

namespace halvorin::testing {

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override { sim::bootMachine(); }
    void TearDown() override { sim::bootMachine(); }

    // No registry reference held, no fault, and no object of the process
    // still alive: dictionaries, strings and numbers have all gone.
    static void expectNothingHeld() {
        EXPECT_EQ(sim::outstandingReferences(), 0u);
        EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), 0u);
        EXPECT_EQ(sim::overReleases(), 0u);
        EXPECT_EQ(sim::staleHandleUses(), 0u);
        const sim::Ledger& ledger = sim::Ledger::instance();
        EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
        EXPECT_EQ(ledger.overReleased(), 0u);
        EXPECT_EQ(ledger.autoreleasedWithoutPool(), 0u);
    }
};

}  // namespace halvorin::testing
