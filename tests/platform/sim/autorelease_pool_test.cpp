// Autorelease pools nest as deep as callers need, past the room made for
// them up front.
#include <gtest/gtest.h>

#include "platform/sim/control/object.h"
#include "platform/sim/control/string.h"

namespace halvorin::testing {
namespace {

TEST(AutoreleasePools, NestBeyondTheirInitialRoom) {
    sim::Ledger& ledger = sim::Ledger::instance();
    ledger.reclaimAll();
    std::vector<void*> tokens;
    for (int depth = 0; depth < 300; ++depth) {
        tokens.push_back(mac::objc_autoreleasePoolPush());
        sim::newString("temporary")->autorelease();
    }
    EXPECT_EQ(ledger.poolDepth(), 300u);
    EXPECT_EQ(ledger.outstanding(sim::Kind::string), 300u);

    // Popping an inner pool drains only what it holds.
    mac::objc_autoreleasePoolPop(tokens[250]);
    EXPECT_EQ(ledger.poolDepth(), 250u);
    EXPECT_EQ(ledger.outstanding(sim::Kind::string), 250u);

    // Popping the outermost drains every pool inside it too.
    mac::objc_autoreleasePoolPop(tokens[0]);
    EXPECT_EQ(ledger.poolDepth(), 0u);
    EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
    EXPECT_EQ(ledger.autoreleasedWithoutPool(), 0u);
}

}  // namespace
}  // namespace halvorin::testing
