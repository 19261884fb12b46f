// The launch: the stored setting, the status item and its seven rows, the
// status timer, the one trust prompt and the first reconciliation.
#include "agent/agent_main.h"
#include "engine/process_state.h"
#include "platform/sim/control/run_loop.h"
#include "tests/agent/agent_fixture.h"

namespace halvorin::testing {
namespace {

using sim::ActionTarget;
using mac::Selector;

// Runs whole launches on the simulated machine and checks what each leaves behind: the setting
// taken, the trust prompt, the menu, the timer and the first reconciliation. The stored default
// and trust are put in place before launch(), because the launch itself reads them. Later effects
// are reached by letting time pass or by choosing rows, and counts of trust queries show whether a
// reconciliation ran even when nothing visible changed. The last test goes through
// halvorin::main() instead, under a main loop driver that decides when the machine stops.
class LaunchSequence : public AgentTest {};

struct StartRow {
    const char* name;
    // The stored key is inverted: true means remapping is off. With nullopt the key is absent,
    // which the launch takes like a stored false, as remapping on.
    std::optional<bool> storedDisabled;
    bool trusted;
    bool prompt;
    // Counts from the fresh machine to the end of the launch, so it includes the reconciliation's
    // own query. An untrusted start with remapping on expects 3, a trusted one 2.
    std::size_t trustQueries;
    const char* state;
    const char* toggle;
    const char* tapAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

// LaunchSequence already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Start : public LaunchSequence, public ::testing::WithParamInterface<StartRow> {};

TEST_P(Start, TakesTheSettingAndAsksForTrustOnlyWhenItMatters) {
    const StartRow& row = GetParam();
    sim::setDefault("remappingDisabled", row.storedDisabled);
    sim::setTrusted(row.trusted);

    launch();

    // A launch can end the process in its own reconciliation, and the checks below need a running
    // agent.
    ASSERT_FALSE(exited());
    // An empty optional compares unequal to true, so absent and false both expect enabled, and
    // only a stored true expects disabled.
    EXPECT_EQ(delegate().enabled(), row.storedDisabled != true);
    EXPECT_EQ(journal("prompt"), row.prompt ? std::vector<std::string>{"prompt: accessibility"} : std::vector<std::string>{});
    // With remapping off, the only query is the reconciliation's own.
    EXPECT_EQ(sim::trustQueries(), row.trustQueries);
    EXPECT_EQ(shown().state, row.state);
    EXPECT_EQ(shown().toggle, row.toggle);
    EXPECT_EQ(tap(), row.tapAfter);
    // The launch reads the setting; it does not write it.
    EXPECT_EQ(journal("defaults:"), std::vector<std::string>{});
}

// The two rows with a stored true expect the same results, since trust changes nothing while
// remapping is off. The names become part of the test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    StoredSettingAndTrust, Start,
    ::testing::Values(
        StartRow{"absentUntrusted", std::nullopt, false, true, 3, "Waiting for Accessibility permission",
                 "Disable", "absent"},
        StartRow{"absentTrusted", std::nullopt, true, false, 2, "Enabled", "Disable", "enabled"},
        StartRow{"falseUntrusted", false, false, true, 3, "Waiting for Accessibility permission", "Disable",
                 "absent"},
        StartRow{"trueUntrusted", true, false, false, 1, "Disabled", "Enable", "absent"},
        StartRow{"trueTrusted", true, true, false, 1, "Disabled", "Enable", "absent"}),
    [](const ::testing::TestParamInfo<StartRow>& info) { return std::string(info.param.name); });

TEST_F(LaunchSequence, BuildsTheSevenRows) {
    launch();
    const sim::StatusSnapshot s = sim::statusSnapshot();
    ASSERT_TRUE(s.present);
    EXPECT_EQ(s.length, mac::NSVariableStatusItemLength);
    // Must stop the test on a mismatch, because the loop below indexes seven rows.
    ASSERT_EQ(s.rows.size(), 7u);
    struct Expected {
        bool separator;
        const char* title;
        Selector action;
        ActionTarget target;
        const char* key;
    };
    // The order is the menu's order. Other tests choose rows by this position counted from one: 4
    // is the toggle, 5 the settings row and 7 Quit, so moving a row here means changing them too.
    const Expected expected[] = {
        {false, "Waiting for Accessibility permission", Selector::none, ActionTarget::none, ""},
        {false, "CadMouse right-click \u2192 middle-click", Selector::none, ActionTarget::none, ""},
        {true, "", Selector::none, ActionTarget::none, ""},
        {false, "Disable", Selector::toggleEnabled, ActionTarget::delegate, ""},
        {false, "Open Accessibility Settings\u2026", Selector::openPermissions, ActionTarget::delegate, ""},
        {true, "", Selector::none, ActionTarget::none, ""},
        {false, "Quit Halvorin", Selector::terminate, ActionTarget::application, "q"},
    };
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s.rows[i].separator, expected[i].separator);
        EXPECT_EQ(s.rows[i].title, expected[i].title);
        EXPECT_EQ(s.rows[i].action, expected[i].action);
        EXPECT_EQ(s.rows[i].target, expected[i].target);
        EXPECT_EQ(s.rows[i].keyEquivalent, expected[i].key);
        // Untrusted and enabled: the settings row is shown, like every other.
        EXPECT_FALSE(s.rows[i].hidden);
    }
    // The delegate keeps rows 1, 4 and 5 itself.
    EXPECT_NE(delegate().stateItem(), nullptr);
    EXPECT_NE(delegate().toggleItem(), nullptr);
    EXPECT_NE(delegate().permissionItem(), nullptr);
}

TEST_F(LaunchSequence, RowsWithoutAnActionDoNothingWhenChosen) {
    launch();
    clearJournal();
    // A reconciliation would query trust even if it changed no text, so an unchanged count shows
    // that none ran.
    const std::size_t queries = sim::trustQueries();
    // The state line, the caption and the two separators.
    for (int row : {1, 2, 3, 6}) {
        ASSERT_FALSE(choose(row));
    }
    EXPECT_EQ(journal(), std::vector<std::string>{});
    EXPECT_EQ(sim::trustQueries(), queries);
    EXPECT_EQ(shown().state, "Waiting for Accessibility permission");
    EXPECT_EQ(sim::statusSnapshot().rows[1].title, "CadMouse right-click \u2192 middle-click");
}

TEST_F(LaunchSequence, TimerReconcilesEverySecondInTheCommonModes) {
    launch();
    ASSERT_NE(delegate().timer(), nullptr);
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 1u);
    const std::size_t queries = sim::trustQueries();
    ASSERT_FALSE(wait(3.0));
    // One query for each one-second tick. The baseline is taken after the launch, which makes
    // queries of its own.
    EXPECT_EQ(sim::trustQueries(), queries + 3);
    // Trust granted in the meantime is seen at the next tick; no prompt.
    sim::setTrusted(true);
    clearJournal();
    ASSERT_FALSE(wait(1.0));
    EXPECT_EQ(tap(), "enabled");
    EXPECT_EQ(shown().state, "Enabled");
    EXPECT_EQ(journal("prompt"), std::vector<std::string>{});
}

TEST_F(LaunchSequence, SignalDuringTheLaunchIsActedOnByItsLastStep) {
    // The flag is up before the first reconciliation: the launch builds the
    // menu and asks for trust, then its reconciliation only terminates.
    terminationRequested.store(1);
    // The process ends inside this call, yet launch() still returns, so the menu and the run loop
    // can be inspected afterwards.
    launch();
    EXPECT_TRUE(exited());
    EXPECT_EQ(journal(), (std::vector<std::string>{"prompt: accessibility", "exit: 0"}));
    const sim::StatusSnapshot s = sim::statusSnapshot();
    ASSERT_EQ(s.rows.size(), 7u);
    // This is the text the menu is built with. The tooltip and the image are still unset, which
    // shows that the reconciliation stopped before its display step.
    EXPECT_EQ(s.rows[0].title, "Waiting for Accessibility permission");
    EXPECT_FALSE(s.hasToolTip);
    EXPECT_EQ(s.image, nullptr);
    // The termination sequence stopped the timer.
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 0u);
}

TEST_F(LaunchSequence, SettingsRowOpensTheAccessibilitySettingsAndNothingElse) {
    launch();
    const Shown before = shown();
    const std::size_t queries = sim::trustQueries();
    clearJournal();
    ASSERT_FALSE(choose(5));
    // Compares the whole journal, so a prompt, a stored default or a log line would fail here too.
    EXPECT_EQ(journal(), std::vector<std::string>{
                             "open-url: x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"});
    EXPECT_EQ(sim::trustQueries(), queries);
    EXPECT_EQ(shown().state, before.state);
}

TEST_F(LaunchSequence, EntryPointStartsAnAccessoryApplicationAndRunsItsLoop) {
    int steps = 0;
    // Installed before main(), which does not return while the loop runs. The driver's first call
    // returns true (1 < 2) and the loop goes on; the second returns false (2 < 2) and the machine
    // stops.
    sim::setMainLoopDriver([&] {
        ++steps;
        EXPECT_EQ(sim::activationPolicy(), mac::NSApplicationActivationPolicyAccessory);
        EXPECT_NE(mappingLog, nullptr);
        EXPECT_TRUE(sim::statusSnapshot().present);
        EXPECT_EQ(sim::statusSnapshot().toolTip, "Halvorin \u2014 Waiting for Accessibility permission");
        return steps < 2;
    });
    EXPECT_THROW(halvorin::main(), sim::MachineStopped);
    EXPECT_EQ(steps, 2);
}

}  // namespace
}  // namespace halvorin::testing
