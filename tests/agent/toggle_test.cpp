// Switching remapping on and off from the menu, and the stored choice.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "agent/agent_main.h"
#include "engine/process_state.h"
#include "tests/agent/agent_fixture.h"

namespace halvorin::testing {
namespace {

// Chooses the toggle row and follows the choice through its steps: the setting flips, is stored
// under an inverted key, and a reconciliation then brings the tap and the menu into line. A
// pending termination cuts in after the storing and before the display changes. The tests on a
// defaults file also end the process and launch again, so that only the file can carry the choice
// over.
class Toggle : public AgentTest {};

TEST_F(Toggle, TwiceComesBackAndLeavesTheKeyPresent) {
    sim::setTrusted(true);
    launch();
    ASSERT_TRUE(delegate().enabled());
    clearJournal();

    ASSERT_FALSE(choose(4));
    EXPECT_FALSE(delegate().enabled());
    // Compares the whole store, so an additional key would fail as well.
    EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"remappingDisabled", true}}));
    EXPECT_EQ(shown().state, "Disabled");
    EXPECT_EQ(shown().toggle, "Enable");
    EXPECT_TRUE(shown().settingsHidden);
    EXPECT_EQ(tap(), "absent");

    ASSERT_FALSE(choose(4));
    EXPECT_TRUE(delegate().enabled());
    // Switching on writes false and does not remove the key, so from now on the store differs from
    // that of a fresh machine.
    EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"remappingDisabled", false}}));
    EXPECT_EQ(shown().state, "Enabled");
    EXPECT_EQ(shown().toggle, "Disable");
    EXPECT_EQ(tap(), "enabled");

    EXPECT_EQ(journal("defaults:"), (std::vector<std::string>{"defaults: remappingDisabled=true",
                                                              "defaults: remappingDisabled=false"}));
}

TEST_F(Toggle, OnWhileUntrustedDoesNotPrompt) {
    sim::setDefault("remappingDisabled", true);
    launch();
    clearJournal();
    ASSERT_FALSE(choose(4));
    // The launch prompts when it finds remapping on without trust; the toggle reaches the same
    // state but must stay silent.
    EXPECT_EQ(journal("prompt"), std::vector<std::string>{});
    EXPECT_EQ(shown().state, "Waiting for Accessibility permission");
    EXPECT_FALSE(shown().settingsHidden);
}

TEST_F(Toggle, OffWhileHeldReleasesBeforeTheTapGoes) {
    const std::uint64_t mouse = plugCadMouse();
    sim::setTrusted(true);
    launch();
    watchReleases();
    press(mouse);
    ASSERT_EQ(heldSender, mouse);
    clearJournal();

    ASSERT_FALSE(choose(4));

    EXPECT_EQ(journal("app:"), std::vector<std::string>{postedRelease()});
    ASSERT_EQ(releasesSeen().size(), 1u);
    // The release goes out while the tap still stands, the reverse of the termination sequence,
    // which removes the tap first.
    EXPECT_EQ(releasesSeen()[0].tap, "enabled");
    EXPECT_EQ(tap(), "absent");
    EXPECT_EQ(heldSender, 0u);
    EXPECT_EQ(shown().state, "Disabled");
    EXPECT_EQ(shown().toggle, "Enable");
    EXPECT_TRUE(shown().settingsHidden);

    // The device's own release, later, reaches applications unconverted.
    clearJournal();
    release(mouse);
    // With the tap gone the event keeps its own type and button 1. Applications got their button 2
    // release from the agent already.
    EXPECT_EQ(journal("app:"), std::vector<std::string>{deviceEventLine("right-mouse-up", 1, mouse)});
}

TEST_F(Toggle, AfterASignalStoresTheChoiceThenOnlyTerminates) {
    sim::setTrusted(true);
    launch();
    const Shown before = shown();
    terminationRequested.store(1);
    clearJournal();

    EXPECT_TRUE(choose(4));

    EXPECT_EQ(journal(), (std::vector<std::string>{"defaults: remappingDisabled=true", "exit: 0"}));
    EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"remappingDisabled", true}}));
    // The stored choice is now off, but the menu keeps its old texts because the reconciliation
    // ended the process before updating them.
    EXPECT_EQ(shown().state, before.state);
    EXPECT_EQ(shown().toggle, before.toggle);
}

class StoredChoice : public Toggle {
protected:
    void SetUp() override {
        Toggle::SetUp();
        std::string pattern = ::testing::TempDir() + "agent-defaults-XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer, and
        // `pattern` then holds the real name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        path = directory + "/defaults.txt";
    }
    // rmdir removes only an empty directory, so the files go first. Unlinking a file that a test
    // never made fails harmlessly.
    void TearDown() override {
        Toggle::TearDown();
        ::unlink(path.c_str());
        ::unlink((path + ".damaged").c_str());
        ::rmdir(directory.c_str());
    }
    // A later run of the simulator with the same file: nothing in memory
    // survives, only what the file holds.
    sim::DefaultsFileUse restart() {
        endProcess();
        // Drops the store in use, so that the next line has to take its values from the file.
        sim::useInMemoryDefaults();
        const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
        // Cleared before the launch, so that the journal holds only what the new process does.
        clearJournal();
        launch();
        return use;
    }
    std::string directory;
    std::string path;
};

TEST_F(StoredChoice, SurvivesARestartThroughTheFile) {
    sim::useDefaultsFile(path);
    launch();
    ASSERT_FALSE(choose(4));
    ASSERT_FALSE(delegate().enabled());

    restart();
    EXPECT_FALSE(delegate().enabled());
    EXPECT_EQ(shown().state, "Disabled");
    EXPECT_EQ(journal("prompt"), std::vector<std::string>{});
}

TEST_F(StoredChoice, DamagedFileStartsWithRemappingOn) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // restart() reads it. Its value would switch remapping off, which makes the enabled state
    // below proof that it was not used.
    std::ofstream(path) << "remappingDisabled=true\n";  // no header: not ours
    const sim::DefaultsFileUse use = restart();
    // `damage` is dereferenced on the next line, so an empty one must stop the test.
    ASSERT_TRUE(use.damage);
    EXPECT_EQ(use.damage->line, 1u);
    EXPECT_TRUE(delegate().enabled());
    // The untrusted start prompts just as it does with no stored key.
    EXPECT_EQ(journal("prompt"), std::vector<std::string>{"prompt: accessibility"});
}

}  // namespace
}  // namespace halvorin::testing
