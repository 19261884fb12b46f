// One reconciliation: what it does to the tap and the held button, and what
// it shows, for every combination of setting, trust and tap.
#include "agent/agent_main.h"
#include "agent/status_icon.h"
#include "engine/event_tap.h"
#include "engine/process_state.h"
#include "platform/sim/control/faults.h"
#include "platform/sim/control/window_server.h"
#include "tests/agent/agent_fixture.h"

namespace halvorin::testing {
namespace {

const std::string kPrefix = "Halvorin \u2014 ";

class StatusReconciler : public AgentTest {
protected:
    // The process, launched with remapping on and trusted, so that it has a
    // working tap; or launched so that it has none.
    void launchWithTap(bool withTap) {
        sim::setTrusted(withTap);
        launch();
        ASSERT_EQ(tap(), withTap ? "enabled" : "absent");
    }
    void expectShownConsistently(const Shown& s) {
        EXPECT_EQ(s.toolTip, kPrefix + s.state);
        EXPECT_EQ(s.label, s.toolTip);
    }
};

struct OutputRow {
    const char* name;
    bool enabled;
    bool trusted;
    enum class Tap { none, earlier, createFails, disabledByUser } tapBefore;
    const char* state;
    const char* toggle;
    bool tapActive;
    bool settingsHidden;
    const char* tapAfter;
};

void PrintTo(const OutputRow& row, std::ostream* os) { *os << row.name; }

class OutputsTable : public StatusReconciler, public ::testing::WithParamInterface<OutputRow> {};

TEST_P(OutputsTable, ShowsTheStateAndBringsTheTapInLine) {
    const OutputRow& row = GetParam();
    using Tap = OutputRow::Tap;
    launchWithTap(row.tapBefore == Tap::earlier || row.tapBefore == Tap::disabledByUser);
    if (row.tapBefore == Tap::disabledByUser) {
        sim::disableTaps(mac::kCGEventTapDisabledByUserInput);
    }
    if (row.tapBefore == Tap::createFails) {
        sim::setFault(sim::Fault::tapCreate, true);
    }
    delegate().setEnabled(row.enabled);
    sim::setTrusted(row.trusted);
    clearJournal();

    ASSERT_FALSE(reconcile());

    const Shown s = shown();
    EXPECT_EQ(s.state, row.state);
    EXPECT_EQ(s.toggle, row.toggle);
    EXPECT_EQ(s.settingsHidden, row.settingsHidden);
    expectShownConsistently(s);
    ASSERT_NE(s.icon, nullptr);
    EXPECT_EQ(s.icon, statusIconForState(row.tapActive));
    EXPECT_EQ(tap(), row.tapAfter);
    EXPECT_EQ(isEventTapActive(), row.tapActive);
    // Nothing was held, so nothing is released; only a new tap is logged.
    EXPECT_EQ(journal("app:"), std::vector<std::string>{});
}

using Tap = OutputRow::Tap;
INSTANTIATE_TEST_SUITE_P(
    EveryCombination, OutputsTable,
    ::testing::Values(
        OutputRow{"offUntrusted", false, false, Tap::none, "Disabled", "Enable", false, true, "absent"},
        OutputRow{"offUntrustedRemoves", false, false, Tap::earlier, "Disabled", "Enable", false, true, "absent"},
        OutputRow{"offTrusted", false, true, Tap::none, "Disabled", "Enable", false, true, "absent"},
        OutputRow{"offTrustedRemoves", false, true, Tap::earlier, "Disabled", "Enable", false, true, "absent"},
        OutputRow{"onUntrusted", true, false, Tap::none, "Waiting for Accessibility permission", "Disable",
                  false, false, "absent"},
        OutputRow{"onUntrustedRemoves", true, false, Tap::earlier, "Waiting for Accessibility permission",
                  "Disable", false, false, "absent"},
        OutputRow{"onTrustedInstalls", true, true, Tap::none, "Enabled", "Disable", true, true, "enabled"},
        OutputRow{"onTrustedKeeps", true, true, Tap::earlier, "Enabled", "Disable", true, true, "enabled"},
        OutputRow{"installationFailed", true, true, Tap::createFails, "Mouse event access unavailable",
                  "Disable", false, false, "absent"},
        OutputRow{"existsButDisabled", true, true, Tap::disabledByUser, "Mouse event access unavailable",
                  "Disable", false, false, "disabled"}),
    [](const ::testing::TestParamInfo<OutputRow>& info) { return std::string(info.param.name); });

TEST_F(StatusReconciler, TheTwoIconsDiffer) {
    launchWithTap(true);
    mac::AutoreleasePool pool;  // building an icon makes temporary objects
    EXPECT_NE(statusIconForState(true), statusIconForState(false));
}

TEST_F(StatusReconciler, FailedInstallationIsTriedAgainOnEveryTick) {
    sim::setFault(sim::Fault::tapCreate, true);
    launchWithTap(false);
    sim::setTrusted(true);
    ASSERT_FALSE(wait(3.0));
    EXPECT_EQ(tap(), "absent");
    EXPECT_EQ(shown().state, "Mouse event access unavailable");
    sim::setFault(sim::Fault::tapCreate, false);
    ASSERT_FALSE(wait(1.0));
    EXPECT_EQ(tap(), "enabled");
    EXPECT_EQ(shown().state, "Enabled");
    EXPECT_EQ(journal("log:"), std::vector<std::string>{"log: mapping: CadMouse remapping active"});
}

TEST_F(StatusReconciler, PendingTerminationOnlyTerminates) {
    // Untrusted, so that an ordinary reconciliation would now install a tap
    // and change every text shown.
    launchWithTap(false);
    const Shown before = shown();
    sim::setTrusted(true);
    const std::size_t queries = sim::trustQueries();
    terminationRequested.store(1);
    clearJournal();

    EXPECT_TRUE(reconcile());

    EXPECT_EQ(journal(), std::vector<std::string>{"exit: 0"});
    EXPECT_EQ(sim::trustQueries(), queries);
    EXPECT_EQ(tap(), "absent");
    const Shown after = shown();
    EXPECT_EQ(after.state, before.state);
    EXPECT_EQ(after.toggle, before.toggle);
    EXPECT_EQ(after.toolTip, before.toolTip);
    EXPECT_EQ(after.icon, before.icon);
    EXPECT_EQ(after.settingsHidden, before.settingsHidden);
}

TEST_F(StatusReconciler, TrustRevokedWhileHeldReleasesThenRemoves) {
    // Posting access of its own (a profile's PostEvent grant), so that the
    // release outlives the trust and its order can be seen; without one the
    // system drops it (tests/scenarios/post_access_when_trust_goes.scn).
    sim::setPostEventAccess(sim::PostEventAccess::granted);
    const std::uint64_t mouse = plugCadMouse();
    launchWithTap(true);
    watchReleases();
    press(mouse);
    ASSERT_EQ(heldSender, mouse);
    clearJournal();

    sim::setTrusted(false);
    ASSERT_FALSE(wait(1.0));

    EXPECT_EQ(journal("app:"), std::vector<std::string>{postedRelease()});
    ASSERT_EQ(releasesSeen().size(), 1u);
    EXPECT_EQ(releasesSeen()[0].tap, "enabled");  // released while the tap still stood
    EXPECT_EQ(tap(), "absent");
    EXPECT_EQ(heldSender, 0u);
    const Shown s = shown();
    EXPECT_EQ(s.state, "Waiting for Accessibility permission");
    EXPECT_FALSE(s.settingsHidden);
    EXPECT_EQ(s.icon, statusIconForState(false));
    expectShownConsistently(s);
}

struct Setting {
    bool enabled;
    bool trusted;
};

void PrintTo(const Setting& s, std::ostream* os) {
    *os << (s.enabled ? "enabled" : "disabled") << (s.trusted ? ", trusted" : ", untrusted");
}

class UnpluggedHolder : public StatusReconciler, public ::testing::WithParamInterface<Setting> {};

TEST_P(UnpluggedHolder, IsReleasedOnceWhateverTheSetting) {
    // Every release the agent posts reaches the applications, untrusted too,
    // so that each one is counted.
    sim::setPostEventAccess(sim::PostEventAccess::granted);
    const std::uint64_t mouse = plugCadMouse();
    launchWithTap(true);
    press(mouse);
    ASSERT_EQ(heldSender, mouse);
    unplug(mouse);
    delegate().setEnabled(GetParam().enabled);
    sim::setTrusted(GetParam().trusted);
    clearJournal();

    ASSERT_FALSE(reconcile());
    EXPECT_EQ(journal("app:"), std::vector<std::string>{postedRelease()});
    EXPECT_EQ(heldSender, 0u);
    ASSERT_FALSE(reconcile());
    EXPECT_EQ(journal("app:"), std::vector<std::string>{postedRelease()});
}

INSTANTIATE_TEST_SUITE_P(EverySetting, UnpluggedHolder,
                         ::testing::Values(Setting{true, true}, Setting{true, false}, Setting{false, true},
                                           Setting{false, false}));

TEST_F(StatusReconciler, HolderStillPluggedInIsNotReleased) {
    const std::uint64_t mouse = plugCadMouse();
    launchWithTap(true);
    press(mouse);
    clearJournal();
    ASSERT_FALSE(wait(3.0));
    EXPECT_EQ(heldSender, mouse);
    EXPECT_EQ(journal("app:"), std::vector<std::string>{});
}

TEST_F(StatusReconciler, TapDisabledByUserInputStaysUntilSwitchedOffAndOn) {
    launchWithTap(true);
    sim::disableTaps(mac::kCGEventTapDisabledByUserInput);
    ASSERT_FALSE(wait(3.0));
    EXPECT_EQ(tap(), "disabled");
    EXPECT_EQ(shown().state, "Mouse event access unavailable");
    EXPECT_FALSE(shown().settingsHidden);

    ASSERT_FALSE(choose(4));  // Disable
    EXPECT_EQ(tap(), "absent");
    EXPECT_EQ(shown().state, "Disabled");
    ASSERT_FALSE(choose(4));  // Enable
    EXPECT_EQ(tap(), "enabled");
    EXPECT_EQ(shown().state, "Enabled");
    EXPECT_TRUE(shown().settingsHidden);
    EXPECT_EQ(journal("log:"), (std::vector<std::string>{"log: mapping: CadMouse remapping active",
                                                         "log: mapping: CadMouse remapping active"}));
}

}  // namespace
}  // namespace halvorin::testing
