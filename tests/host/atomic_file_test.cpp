// Replacing a file atomically: what a write leaves behind, and two writers.
#include "host/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temporary_directory.h"

namespace halvorin::testing {
namespace {

namespace fs = std::filesystem;

class AtomicFile : public ::testing::Test {
protected:
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TemporaryDirectory directory{"atomic-file"};
    const std::string folder = directory.path();
    const std::string file = folder + "/file";
};

TEST_F(AtomicFile, LeavesNothingButTheFileAndTakesOverWhatAKilledWriteLeft) {
    std::string error;
    ASSERT_TRUE(host::replaceFileAtomically(file, "one", error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
    // A write killed half-way leaves its temporary file, always the same one.
    const std::string temporary = host::temporaryFileFor(file);
    EXPECT_EQ(temporary, folder + "/.file.halvorin-sim-write");
    std::ofstream(temporary, std::ios::binary) << "half of a longer text that was being wr";
    ASSERT_TRUE(host::replaceFileAtomically(file, "two", error)) << error;
    EXPECT_EQ(read(file), "two");
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFile, ASecondWriterAtTheSameMomentFailsAndChangesNothing) {
    std::string error;
    ASSERT_TRUE(host::replaceFileAtomically(file, "first", error)) << error;
    // Another program holds the temporary file, in the middle of its write.
    const int other = ::open(host::temporaryFileFor(file).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(host::replaceFileAtomically(file, "second", error, ".old"));
    EXPECT_EQ(error, "another program is writing it at the same moment");
    EXPECT_EQ(read(file), "first");
    EXPECT_FALSE(fs::exists(file + ".old"));
    ::close(other);
    ASSERT_TRUE(host::replaceFileAtomically(file, "second", error)) << error;
    EXPECT_EQ(read(file), "second");
}

TEST_F(AtomicFile, WhatIsNoFileAtTheTemporaryNameFailsTheWriteAndKeepsNothingAside) {
    std::string error;
    ASSERT_TRUE(host::replaceFileAtomically(file, "old", error)) << error;
    // Something that is not a file has the temporary file's name.
    ASSERT_EQ(::mkdir(host::temporaryFileFor(file).c_str(), 0700), 0);
    EXPECT_FALSE(host::replaceFileAtomically(file, "new", error, ".damaged"));
    EXPECT_EQ(read(file), "old");
    EXPECT_FALSE(fs::exists(file + ".damaged"));
}

TEST_F(AtomicFile, FollowsAChainOfLinksToATargetThatNeedNotExist) {
    ASSERT_EQ(::symlink("second", (folder + "/first").c_str()), 0);
    ASSERT_EQ(::symlink("sub/target", (folder + "/second").c_str()), 0);
    std::string target;
    std::string error;
    ASSERT_TRUE(host::linkTarget(folder + "/first", target, error)) << error;
    EXPECT_EQ(target, folder + "/sub/target");
    ASSERT_EQ(::symlink("loop", (folder + "/loop").c_str()), 0);
    EXPECT_FALSE(host::linkTarget(folder + "/loop", target, error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
}

}  // namespace
}  // namespace halvorin::testing
