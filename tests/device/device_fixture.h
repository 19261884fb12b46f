// A clean simulated machine for every device test, and the checks that the
// classifier left nothing behind in the registry or among the objects.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/io_registry.h"
#include "platform/sim/lifetime.h"
#include "platform/sim/object.h"
#include "platform/sim/property_values.h"

namespace halvorin::testing {

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { resetMachine(); }
    void TearDown() override { resetMachine(); }

    static void resetMachine() { sim::bootMachine(); }

    // No registry reference held, no fault, and no object of the process
    // still alive: dictionaries, strings and numbers have all gone.
    static void expectNothingHeld() {
        EXPECT_EQ(sim::outstandingReferences(), 0u);
        EXPECT_EQ(sim::overReleases(), 0u);
        EXPECT_EQ(sim::staleHandleUses(), 0u);
        const sim::Ledger& ledger = sim::Ledger::instance();
        EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
        EXPECT_EQ(ledger.overReleased(), 0u);
        EXPECT_EQ(ledger.autoreleasedWithoutPool(), 0u);
    }
};

// A CadMouse on USB, as its HID device describes itself.
inline sim::PropertyList cadMouseProperties() {
    return {
        {"Manufacturer", "3Dconnexion"},
        {"Product", "CadMouse"},
        {"Transport", "USB"},
        {"PrimaryUsagePage", 1},
        {"PrimaryUsage", 2},
    };
}

}  // namespace halvorin::testing
