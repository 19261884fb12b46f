// Event-posting access on the simulated Mac: what the agent posts reaches
// the applications only while the process may post. It follows Accessibility
// trust, as it does on a Mac where the grant carries posting with it, unless
// the machine sets it apart (a configuration profile's PostEvent grant, or a
// refusal). The post itself says nothing either way: CGEventPost has no
// result.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/quartz_event_services.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/window_server.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

using PostEventAccessTest = MachineTest;

std::size_t applicationEvents() {
    std::size_t count = 0;
    for (const sim::Observation& seen : sim::Journal::instance().entries()) {
        count += seen.what == sim::Observation::What::applicationEvent ? 1 : 0;
    }
    return count;
}

TEST_F(PostEventAccessTest, APostedEventReachesTheApplicationsOnlyWithAccess) {
    struct Row {
        const char* name;
        bool trusted;
        sim::PostEventAccess access;
        bool reaches;
    };
    const Row rows[] = {
        {"trusted, following trust", true, sim::PostEventAccess::followsTrust, true},
        {"untrusted, following trust", false, sim::PostEventAccess::followsTrust, false},
        {"untrusted, PostEvent granted", false, sim::PostEventAccess::granted, true},
        {"trusted, posting refused", true, sim::PostEventAccess::refused, false},
    };
    // A fresh machine follows trust, and trusts nothing.
    EXPECT_EQ(sim::postEventAccess(), sim::PostEventAccess::followsTrust);
    EXPECT_FALSE(sim::mayPostEvents());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sim::setTrusted(row.trusted);
        sim::setPostEventAccess(row.access);
        EXPECT_EQ(sim::mayPostEvents(), row.reaches);
        sim::Journal::instance().clear();
        mac::CGEventRef release = mac::CGEventCreateMouseEvent(nullptr, mac::kCGEventOtherMouseUp, mac::CGPointZero,
                                                               mac::kCGMouseButtonCenter);
        ASSERT_NE(release, nullptr);
        mac::CGEventPost(mac::kCGSessionEventTap, release);
        mac::CFRelease(release);
        EXPECT_EQ(applicationEvents(), row.reaches ? 1u : 0u);
    }
    sim::Journal::instance().clear();
    expectNothingHeld();
}

}  // namespace
}  // namespace halvorin::testing
