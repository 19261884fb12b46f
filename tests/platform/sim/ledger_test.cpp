// The object ledger: an object released once too often is counted in every
// build, because its memory stays a tombstone instead of being freed under
// the caller; anything else done with a tombstone stops with a message, as
// it would crash on a Mac.
#include <gtest/gtest.h>

#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

using LedgerTest = MachineTest;

TEST_F(LedgerTest, ASecondReleaseIsCountedAndTouchesNothingElse) {
    sim::Ledger& ledger = sim::Ledger::instance();
    mac::CFTypeRef string = sim::stringHandle(sim::newString("released twice"));
    mac::CFTypeRef survivor = sim::stringHandle(sim::newString("still here"));

    mac::CFRelease(string);
    EXPECT_EQ(ledger.overReleased(), 0u);
    EXPECT_EQ(ledger.outstanding(sim::Kind::string), 1u) << ledger.describe();
    mac::CFRelease(string);
    EXPECT_EQ(ledger.overReleased(), 1u);
    EXPECT_EQ(ledger.outstanding(sim::Kind::string), 1u) << ledger.describe();
    EXPECT_EQ(sim::utf8Of(static_cast<mac::NSStringRef>(survivor)), "still here");
    mac::CFRelease(survivor);

    // Counted until the machine boots again, so that a harness that ends
    // processes in a test still sees it at the test's end.
    sim::endProcess();
    EXPECT_EQ(ledger.overReleased(), 1u);
    sim::bootMachine();
    EXPECT_EQ(ledger.overReleased(), 0u);
}

TEST_F(LedgerTest, WhatADeadContainerHeldIsReleasedWithIt) {
    sim::Ledger& ledger = sim::Ledger::instance();
    auto* array = new sim::Array;
    sim::Number* number = sim::Number::newInteger(7);
    array->append(number);
    number->release();  // the array's reference is the last one
    mac::CFRelease(sim::handle<mac::CFTypeRef>(array));
    EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
    // The number died with the array: a release of it now is one too many.
    mac::CFRelease(sim::handle<mac::CFTypeRef>(number));
    EXPECT_EQ(ledger.overReleased(), 1u);
}

TEST_F(LedgerTest, TombstonesStopEveryOtherUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mac::NSStringRef string = sim::stringHandle(sim::newString("gone"));
    mac::CFRelease(string);
    EXPECT_DEATH(mac::CFRetain(string), "halvorin-sim: a string retained after its last release");
    EXPECT_DEATH(mac::length(string), "halvorin-sim: a string used after its last release");
}

TEST_F(LedgerTest, TheProcessEndReclaimsTombstonesAndALongRunKeepsABoundedNumber) {
    sim::Ledger& ledger = sim::Ledger::instance();
    sim::endProcess();
    EXPECT_EQ(ledger.tombstones(), 0u);
    for (std::size_t i = 0; i < sim::Ledger::kTombstonesKept + 10; ++i) {
        mac::CFRelease(sim::stringHandle(sim::newString("temporary")));
    }
    EXPECT_EQ(ledger.tombstones(), sim::Ledger::kTombstonesKept);
    // The latest ones are still there to count a release too many.
    mac::NSStringRef last = sim::stringHandle(sim::newString("last"));
    mac::CFRelease(last);
    mac::CFRelease(last);
    EXPECT_EQ(ledger.overReleased(), 1u);
    sim::endProcess();
    EXPECT_EQ(ledger.tombstones(), 0u);
    EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
}

}  // namespace
}  // namespace halvorin::testing
