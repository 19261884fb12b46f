// The user-defaults store and the file that keeps it across runs.
#include <dirent.h>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/appkit_services.h"
#include "platform/sim/appkit_control.h"
#include "platform/sim/journal.h"
#include "platform/sim/lifetime.h"
#include "platform/sim/object.h"
#include "platform/sim/user_defaults_domains.h"

namespace halvorin::testing {
namespace {

class DefaultsStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "defaults-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        path = directory + "/defaults.txt";
        sim::bootMachine();
    }
    void TearDown() override {
        sim::bootMachine();
        for (const std::string& name : files()) {
            ::unlink((directory + "/" + name).c_str());
        }
        ::rmdir(directory.c_str());
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(directory.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    static mac::NSStringRef key() { return mac::constantString("remappingDisabled"); }
    static void store(bool value) {
        mac::setBool(mac::standardUserDefaults(), value, key());
    }
    static bool stored() { return mac::boolForKey(mac::standardUserDefaults(), key()); }

    std::string directory;
    std::string path;
};

TEST_F(DefaultsStore, AbsentReadsFalseAndEveryWriteIsJournalled) {
    EXPECT_FALSE(stored());
    store(true);
    EXPECT_TRUE(stored());
    store(false);
    EXPECT_FALSE(stored());
    const auto& entries = sim::Journal::instance().entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].what, sim::Observation::What::defaultsWritten);
    EXPECT_EQ(entries[0].text, "remappingDisabled=true");
    EXPECT_EQ(entries[1].text, "remappingDisabled=false");

    sim::setDefault("remappingDisabled", std::nullopt);
    EXPECT_FALSE(stored());
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    // Another program's change is not the agent's write.
    EXPECT_EQ(sim::Journal::instance().size(), 2u);
}

TEST_F(DefaultsStore, ValueSurvivesInTheFileAndNothingElseIsLeftBehind) {
    sim::useDefaultsFile(path);
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    store(true);
    sim::setDefault("other", false);
    EXPECT_EQ(read(path), "# halvorin-sim user defaults 1\nother=false\nremappingDisabled=true\n");
    EXPECT_EQ(files(), std::vector<std::string>{"defaults.txt"});

    // A later run of the simulator.
    sim::useInMemoryDefaults();
    EXPECT_FALSE(stored());
    ::testing::internal::CaptureStderr();
    sim::useDefaultsFile(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stored());
    EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"other", false}, {"remappingDisabled", true}}));
}

TEST_F(DefaultsStore, DamagedFileReadsEmptyWithOneReportAndIsKeptAside) {
    struct Case {
        const char* name;
        std::string text;
        const char* where;
    };
    const std::vector<Case> cases = {
        {"empty file", "", "the file is empty"},
        {"no header", "remappingDisabled=true\n", "line 1"},
        {"bad value", "# halvorin-sim user defaults 1\nremappingDisabled=yes\n", "line 2"},
        {"no key", "# halvorin-sim user defaults 1\n=true\n", "line 2"},
        {"no equals sign", "# halvorin-sim user defaults 1\na=true\nremappingDisabled\n", "line 3"},
        {"key twice", "# halvorin-sim user defaults 1\na=true\na=false\n", "line 3"},
        {"binary", std::string("\x00\xff\x01", 3), "line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        ::testing::internal::CaptureStderr();
        sim::useDefaultsFile(path);
        EXPECT_FALSE(stored());
        EXPECT_TRUE(sim::defaultsSnapshot().empty());
        store(true);
        store(false);
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
        EXPECT_NE(report.find(path), std::string::npos) << report;
        EXPECT_NE(report.find(c.where), std::string::npos) << report;

        // The first write put the damaged file aside and wrote a sound one.
        EXPECT_EQ(read(path + ".damaged"), c.text);
        EXPECT_EQ(read(path), "# halvorin-sim user defaults 1\nremappingDisabled=false\n");
        sim::useInMemoryDefaults();
        sim::useDefaultsFile(path);
        EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"remappingDisabled", false}}));
        ::unlink((path + ".damaged").c_str());
    }
}

TEST_F(DefaultsStore, MissingFileReadsEmptyWithoutComplaint) {
    ::testing::internal::CaptureStderr();
    sim::useDefaultsFile(path);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    EXPECT_TRUE(files().empty());
}

TEST_F(DefaultsStore, UnwritableFileKeepsTheValueForTheRunAndSaysWhy) {
    const std::string nowhere = directory + "/missing-directory/defaults.txt";
    ::testing::internal::CaptureStderr();
    sim::useDefaultsFile(nowhere);
    store(true);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find(nowhere), std::string::npos) << report;
    EXPECT_NE(report.find("cannot write"), std::string::npos) << report;
    EXPECT_TRUE(stored());
}

TEST_F(DefaultsStore, KeyThatCannotBeAFileLineIsRefused) {
    EXPECT_THROW(sim::setDefault("", true), std::invalid_argument);
    EXPECT_THROW(sim::setDefault("a=b", true), std::invalid_argument);
    EXPECT_THROW(sim::setDefault("a\nb", true), std::invalid_argument);
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
}

TEST_F(DefaultsStore, ADomainOfItsOwnStaysApartFromTheAgentsAndOutOfTheFile) {
    sim::useDefaultsFile(path);
    mac::AutoreleasePool pool;
    mac::NSUserDefaultsRef suite = sim::newUserDefaultsWithSuiteName("org.example.other");
    ASSERT_NE(suite, nullptr);
    mac::setBool(suite, true, key());
    sim::setIntegerForKey(suite, 1, mac::constantString("count"));
    EXPECT_TRUE(mac::boolForKey(suite, key()));
    EXPECT_TRUE(mac::boolForKey(suite, mac::constantString("count")));
    // Neither the agent's domain, its file nor the journal sees it.
    EXPECT_FALSE(stored());
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(sim::Journal::instance().size(), 0u);

    // The domain outlives the object, until it is removed.
    mac::CFRelease(suite);
    suite = sim::newUserDefaultsWithSuiteName("org.example.other");
    EXPECT_TRUE(mac::boolForKey(suite, key()));
    sim::removePersistentDomainForName("org.example.other");
    EXPECT_FALSE(mac::boolForKey(suite, key()));
    mac::CFRelease(suite);
    EXPECT_EQ(sim::newUserDefaultsWithSuiteName(""), nullptr);
}

}  // namespace
}  // namespace halvorin::testing
