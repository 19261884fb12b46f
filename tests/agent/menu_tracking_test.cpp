// The agent while its status menu is open: the run loop is in its
// event-tracking mode, and the timer and the tap go on working.
#include "engine/process_state.h"
#include "tests/agent/agent_fixture.h"

namespace halvorin::testing {
namespace {

class MenuTracking : public AgentTest {};

TEST_F(MenuTracking, TimerAndTapKeepWorkingWhileTheMenuIsOpen) {
    const std::uint64_t mouse = plugCadMouse();
    sim::setTrusted(true);
    launch();
    ASSERT_TRUE(sim::openMenu());
    clearJournal();

    press(mouse);
    release(mouse);
    EXPECT_EQ(journal("app:"), (std::vector<std::string>{deviceEventLine("other-mouse-down", 2, mouse),
                                                         deviceEventLine("other-mouse-up", 2, mouse)}));

    sim::setTrusted(false);
    ASSERT_FALSE(wait(1.0));
    EXPECT_EQ(tap(), "absent");
    EXPECT_EQ(shown().state, "Waiting for Accessibility permission");
    EXPECT_TRUE(sim::menuIsOpen());
}

}  // namespace
}  // namespace halvorin::testing
