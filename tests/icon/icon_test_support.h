// What the icon tests share: a clean simulated machine and a new agent
// process for each test, with an autorelease pool open as in a turn of the
// run loop, and pixel probes (tests/support/pixel_probe.h,
// tests/support/status_icon_probes.h).
#pragma once

#include <gtest/gtest.h>

#include "agent/status_icon.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "simulator/machine/process_start.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/pool_per_test.h"
#include "tests/support/status_icon_probes.h"

namespace halvorin::testing {

// The icons' process: nothing cached and no object alive when it begins,
// everything of it gone when it ends.
class IconProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(statusIconCache[0], nullptr);
        ASSERT_EQ(statusIconCache[1], nullptr);
        ASSERT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
    }
    void TearDown() override {
        sim::bootMachine();
        simulator::machine::startAgentProcess();
    }
};

using IconTest = PoolPerTest<IconProcess>;

}  // namespace halvorin::testing
