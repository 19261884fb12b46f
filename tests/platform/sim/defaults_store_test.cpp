// The user-defaults store and the file that keeps it across runs.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "agent/appkit_services.h"
#include "platform/sim/control/defaults_file.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/user_defaults_domains.h"

namespace halvorin::testing {
namespace {

// Checks how the simulated user defaults behave in memory and with a file behind them, each test
// in a temporary directory of its own. Values go in by two routes: store() writes as the agent
// does, through mac::setBool, and is journalled, while sim::setDefault plays a change from outside
// the agent and is not. useDefaultsFile reads a file and ties later writes to it, and
// useInMemoryDefaults lets go of it, so using the same file again stands for a later run. A write
// that fails does not throw; the test has to collect the failure afterwards with
// takeDefaultsWriteFailure.
class DefaultsStore : public ::testing::Test {
protected:
    // The tests count journal entries from zero and expect an empty store, so they depend on the
    // boot here for a fresh start.
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and holds the real directory name afterwards.
        std::string pattern = ::testing::TempDir() + "defaults-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        path = directory + "/defaults.txt";
        sim::bootMachine();
    }
    // unlink and rmdir cannot remove a subdirectory or a directory that still has something in it,
    // so a test that makes folders has to remove them itself. Failures here are ignored.
    void TearDown() override {
        sim::bootMachine();
        for (const std::string& name : files()) {
            ::unlink((directory + "/" + name).c_str());
        }
        ::rmdir(directory.c_str());
    }

    // Gives an empty list both for an empty directory and for one that cannot be opened.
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
        // readdir promises no order; sorting lets the tests compare against a literal list.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A file that cannot be opened reads as an empty string, so a comparison with expected text
    // also proves that the file exists. Binary mode keeps the bytes exact.
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The temporary stream is flushed and closed at the end of the statement, so the whole text is
    // on disk before the caller goes on. Earlier contents are replaced.
    void write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }

    static mac::NSStringRef key() { return mac::constantString("remappingDisabled"); }
    static void store(bool value) {
        mac::setBool(mac::standardUserDefaults(), value, key());
    }
    // Reads false both for an absent key and for a stored false; where the difference matters, the
    // tests look at defaultsSnapshot() instead.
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
    // An assertion rather than an expectation, because the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].what, sim::Observation::What::defaultsWritten);
    EXPECT_EQ(entries[0].text, "remappingDisabled=true");
    EXPECT_EQ(entries[1].text, "remappingDisabled=false");

    // nullopt removes the key altogether, which is why the snapshot is empty afterwards instead of
    // holding a false.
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
    // Lines are in key order, not in the order of writing: "other" was set second but comes first.
    EXPECT_EQ(read(path), "# halvorin-sim user defaults 1\nother=false\nremappingDisabled=true\n");
    EXPECT_EQ(files(), std::vector<std::string>{"defaults.txt"});

    // A later run of the simulator.
    sim::useInMemoryDefaults();
    // Shows that the value is gone from memory, so the true read further down can only have come
    // from the file.
    EXPECT_FALSE(stored());
    const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
    EXPECT_FALSE(use.refused);
    EXPECT_FALSE(use.damage);
    EXPECT_TRUE(stored());
    EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"other", false}, {"remappingDisabled", true}}));
}

TEST_F(DefaultsStore, DamagedFileReadsEmptyAndIsKeptAsideAtTheFirstWrite) {
    struct Case {
        const char* name;
        // A std::string rather than a C string, because the binary case begins with a zero byte
        // and needs its explicit length of 3.
        std::string text;
        std::size_t line;
        // Set where the line yields a key that is itself the trouble, such as the repeated "a"; a
        // bad value or a missing equals sign names none.
        std::optional<std::string> key;
    };
    const std::vector<Case> cases = {
        {"empty file", "", 0, std::nullopt},
        {"no header", "remappingDisabled=true\n", 1, std::nullopt},
        {"bad value", "# halvorin-sim user defaults 1\nremappingDisabled=yes\n", 2, std::nullopt},
        {"no key", "# halvorin-sim user defaults 1\n=true\n", 2, std::nullopt},
        {"no equals sign", "# halvorin-sim user defaults 1\na=true\nremappingDisabled\n", 3, std::nullopt},
        {"key twice", "# halvorin-sim user defaults 1\na=true\na=false\n", 3, "a"},
        // A key the store could not write back.
        {"carriage return", "# halvorin-sim user defaults 1\na\r=true\n", 2, "a\r"},
        {"binary", std::string("\x00\xff\x01", 3), 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
        EXPECT_FALSE(use.refused);
        // Stops the whole test when no damage is reported, since the next lines dereference it.
        ASSERT_TRUE(use.damage);
        EXPECT_EQ(use.damage->line, c.line);
        EXPECT_EQ(use.damage->key, c.key);
        // The name is settled when the file is read, before anything has been moved to it.
        EXPECT_EQ(use.keptAs, path + ".damaged");
        EXPECT_FALSE(stored());
        EXPECT_TRUE(sim::defaultsSnapshot().empty());
        store(true);
        // A second write must not put the file aside again, or the kept copy would hold the first
        // write's output instead of the damaged text.
        store(false);
        EXPECT_FALSE(sim::takeDefaultsWriteFailure());

        // The first write put the damaged file aside and wrote a sound one.
        EXPECT_EQ(read(path + ".damaged"), c.text);
        EXPECT_EQ(read(path), "# halvorin-sim user defaults 1\nremappingDisabled=false\n");
        sim::useInMemoryDefaults();
        EXPECT_FALSE(sim::useDefaultsFile(path).damage);
        EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"remappingDisabled", false}}));
        ::unlink((path + ".damaged").c_str());
    }
}

TEST_F(DefaultsStore, ADamagedFileKeptAsideNeverOverwritesOne) {
    const std::string earlier = "what an earlier damage kept";
    std::ofstream(path + ".damaged", std::ios::binary) << earlier;
    std::ofstream(path + ".damaged.1", std::ios::binary) << earlier;
    write("garbage\n");
    const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
    ASSERT_TRUE(use.damage);
    // The plain suffix and .1 are both taken, so the next free number is 2.
    EXPECT_EQ(use.keptAs, path + ".damaged.2");
    store(true);
    EXPECT_EQ(read(path + ".damaged"), earlier);
    EXPECT_EQ(read(path + ".damaged.1"), earlier);
    EXPECT_EQ(read(path + ".damaged.2"), "garbage\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"defaults.txt", "defaults.txt.damaged", "defaults.txt.damaged.1",
                                                 "defaults.txt.damaged.2"}));
}

TEST_F(DefaultsStore, MissingFileReadsEmptyWithoutComplaint) {
    const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
    EXPECT_FALSE(use.refused);
    EXPECT_FALSE(use.damage);
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    // Using a missing file does not create it; that waits for a write.
    EXPECT_TRUE(files().empty());
}

TEST_F(DefaultsStore, WhatIsNotARegularFileIsRefusedAndChangesNothing) {
    // Gives the store something to lose, so that each refusal below can be seen to leave it alone.
    sim::setDefault("kept", true);
    const std::string folder = directory + "/folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test instead of refusing.
    const std::string fifo = directory + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = directory + "/large";
    // The braces matter: with parentheses this would declare a stream named large and create no
    // file.
    std::ofstream{large};
    ASSERT_EQ(::truncate(large.c_str(), 1 << 21), 0);  // 2 MiB, read no further than 1 MiB and a byte
    const struct {
        std::string file;
        std::string refusal;
    } cases[] = {
        {folder, "--defaults " + folder + ": not a regular file (a directory)"},
        {fifo, "--defaults " + fifo + ": not a regular file (a FIFO)"},
        {large, "--defaults " + large + ": larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        const sim::DefaultsFileUse use = sim::useDefaultsFile(c.file);
        EXPECT_EQ(use.refused, c.refusal);
        EXPECT_EQ(sim::defaultsSnapshot(), (std::map<std::string, bool>{{"kept", true}}));
    }
    ::unlink(large.c_str());
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST_F(DefaultsStore, AWriteThatFailsIsKeptForTheMachineAndTheValueStays) {
    sim::useDefaultsFile(path);
    store(true);
    EXPECT_FALSE(sim::takeDefaultsWriteFailure());
    // The folder goes away under the running machine, root or not.
    ::unlink(path.c_str());
    // rmdir succeeds on an empty directory only, so this also shows that the earlier write left no
    // other file behind.
    ASSERT_EQ(::rmdir(directory.c_str()), 0);
    store(false);
    EXPECT_EQ(sim::takeDefaultsWriteFailure(), "cannot write " + path + ": No such file or directory");
    // Taking a failure clears it, so it is reported once.
    EXPECT_FALSE(sim::takeDefaultsWriteFailure());
    // The store held true before, so false here means the agent's write took effect in memory
    // although the file could not be written.
    EXPECT_FALSE(stored());
    // Puts the directory back so that TearDown finds it.
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
}

// Every file a run writes, the next run reads: a write that would make the
// file larger than the reader takes is refused before anything is written,
// the store as it was. Exactly the largest file the reader takes is written.
TEST_F(DefaultsStore, AFileTheNextRunWouldRefuseIsNeverWritten) {
    sim::useDefaultsFile(path);
    sim::setDefault("a", true);
    const std::string header = "# halvorin-sim user defaults 1\n";
    // The header, "a=true\n", and the long key's line, KEY and "=false\n".
    const std::string longest(sim::disk::kMaximumDefaultsFileSize - header.size() - 7 - 7, 'k');
    // The sum comes out exactly at the limit: 31 bytes of header, 7 for "a=true\n", then the key
    // and its own 7.
    sim::setDefault(longest, false);
    ASSERT_FALSE(sim::takeDefaultsWriteFailure());
    const std::string whole = read(path);
    EXPECT_EQ(whole.size(), sim::disk::kMaximumDefaultsFileSize);
    EXPECT_FALSE(sim::useDefaultsFile(path).refused);

    const std::map<std::string, bool> before = sim::defaultsSnapshot();
    // Both keys are new, so each would add a line of its own. For "b" that is "b=true\n", 1 + 6 =
    // 7 bytes past the limit, which is the key.size() + 6 in the message.
    for (const std::string& key : {std::string("b"), longest + "k"}) {
        sim::setDefault(key, true);
        EXPECT_EQ(sim::takeDefaultsWriteFailure(),
                  "cannot write " + path + ": the file would be larger than 1 MiB (" +
                      std::to_string(sim::disk::kMaximumDefaultsFileSize + key.size() + 6) +
                      " bytes), which no run reads back");
        // Unlike the agent's write below, a refused setDefault leaves no trace in memory either.
        EXPECT_EQ(sim::defaultsSnapshot(), before);
        EXPECT_EQ(read(path), whole);
    }
    // The agent's own write is refused the same way, and keeps its value
    // in memory, as a failed write of the agent does.
    store(true);
    EXPECT_TRUE(sim::takeDefaultsWriteFailure());
    EXPECT_TRUE(stored());
    EXPECT_EQ(read(path), whole);
    EXPECT_EQ(files(), std::vector<std::string>{"defaults.txt"});
}

TEST_F(DefaultsStore, ALinkIsFollowedAndItsTargetReplacedWhereItIs) {
    // Somewhere else, on another filesystem when there is one at hand: the
    // new file must be made beside the target, not beside the link.
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm/") : directory + "/") +
                          "defaults-target-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string target = pattern + "/stored";
    std::ofstream(target, std::ios::binary) << "garbage";
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    const sim::DefaultsFileUse use = sim::useDefaultsFile(path);
    ASSERT_TRUE(use.damage);
    // The damaged file is kept beside the link's target, not beside the link.
    EXPECT_EQ(use.keptAs, target + ".damaged");
    store(true);
    EXPECT_FALSE(sim::takeDefaultsWriteFailure());
    EXPECT_EQ(read(target), "# halvorin-sim user defaults 1\nremappingDisabled=true\n");
    EXPECT_EQ(read(target + ".damaged"), "garbage");
    // readlink adds no terminator; the zeroed buffer and the one byte held back supply it.
    char link[4096] = {};
    // readlink fails with -1 on a regular file, so a positive length proves the link was not
    // replaced by the new file.
    EXPECT_GT(::readlink(path.c_str(), link, sizeof link - 1), 0);
    EXPECT_EQ(std::string(link), target);
    ::unlink((target + ".damaged").c_str());
    ::unlink(target.c_str());
    ::rmdir(pattern.c_str());
}

TEST_F(DefaultsStore, KeyThatCannotBeAFileLineIsRefused) {
    EXPECT_THROW(sim::setDefault("", true), std::invalid_argument);
    // A file line is the key, an equals sign and the value, so this key would give "a=b=true",
    // which cannot be told from a key "a". A line break inside a key would split the line in the
    // same way.
    EXPECT_THROW(sim::setDefault("a=b", true), std::invalid_argument);
    EXPECT_THROW(sim::setDefault("a\nb", true), std::invalid_argument);
    EXPECT_THROW(sim::setDefault("a\rb", true), std::invalid_argument);
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
}

TEST_F(DefaultsStore, ADomainOfItsOwnStaysApartFromTheAgentsAndOutOfTheFile) {
    sim::useDefaultsFile(path);
    mac::AutoreleasePool pool;
    mac::NSUserDefaultsRef suite = sim::newUserDefaultsWithSuiteName("org.example.other");
    ASSERT_NE(suite, nullptr);
    // The same key as the agent's, so a mix-up of the two domains would show in stored() below.
    mac::setBool(suite, true, key());
    sim::setIntegerForKey(suite, 1, mac::constantString("count"));
    EXPECT_TRUE(mac::boolForKey(suite, key()));
    // An integer 1 reads as true through boolForKey.
    EXPECT_TRUE(mac::boolForKey(suite, mac::constantString("count")));
    // Neither the agent's domain, its file nor the journal sees it.
    EXPECT_FALSE(stored());
    EXPECT_TRUE(sim::defaultsSnapshot().empty());
    // Not even an empty file appears, although one is in use for the agent's domain.
    EXPECT_EQ(files(), std::vector<std::string>{});
    EXPECT_EQ(sim::Journal::instance().size(), 0u);

    // The domain outlives the object, until it is removed.
    mac::CFRelease(suite);
    suite = sim::newUserDefaultsWithSuiteName("org.example.other");
    EXPECT_TRUE(mac::boolForKey(suite, key()));
    sim::removePersistentDomainForName("org.example.other");
    // Removing the domain shows through an object that was already open on it.
    EXPECT_FALSE(mac::boolForKey(suite, key()));
    mac::CFRelease(suite);
    EXPECT_EQ(sim::newUserDefaultsWithSuiteName(""), nullptr);
}

}  // namespace
}  // namespace halvorin::testing
