// What the icon tests share: a clean simulated machine for each test, with
// an autorelease pool open as in a turn of the run loop, and pixel probes
// (tests/support/pixel_probe.h).
#pragma once

#include <gtest/gtest.h>

#include "agent/status_icon.h"
#include "platform/sim/control/drawing.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "tests/support/pixel_probe.h"
#include "tests/support/run_loop_turn.h"

namespace halvorin::testing {

class IconTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(statusIconCache[0], nullptr);
        ASSERT_EQ(statusIconCache[1], nullptr);
        ASSERT_EQ(sim::Ledger::instance().outstanding(), 0u) << sim::Ledger::instance().describe();
        turn_.begin();
    }

    void TearDown() override {
        turn_.end();
        for (mac::NSImageRef& icon : statusIconCache) {
            if (icon != nullptr) {
                mac::CFRelease(icon);
                icon = nullptr;
            }
        }
        sim::bootMachine();
    }

    // Ends the current turn: drains the pool and opens a fresh one.
    void drainPool() { turn_.next(); }

    void closePool() { turn_.end(); }

private:
    RunLoopTurn turn_;
};

}  // namespace halvorin::testing
