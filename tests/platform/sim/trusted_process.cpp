// The contract run again on a simulated machine that trusts the process for
// Accessibility, as some Mac runners do: the cases that need a HID-level
// tap, or events the process posts, run here instead of being skipped, and
// the one about an untrusted process skips.
#include <gtest/gtest.h>

#include "platform/sim/control/appkit.h"

namespace {

class TrustedProcess final : public ::testing::Environment {
public:
    void SetUp() override { sim::setTrusted(true); }
};

const ::testing::Environment* const trusted = ::testing::AddGlobalTestEnvironment(new TrustedProcess);

}  // namespace
