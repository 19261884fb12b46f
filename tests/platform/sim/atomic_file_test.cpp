// Replacing a file atomically: what a write leaves behind, and two writers.
#include "platform/sim/control/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hang_guard.h"
#include "tests/support/temporary_directory.h"

namespace halvorin::testing {
namespace {

namespace fs = std::filesystem;

// Whether someone waits for the flock() on the file open as `descriptor`:
// on Linux the kernel lists each waiter in /proc/locks, after "->", by the
// file's device and inode. Elsewhere nothing says so, and the test lets go
// at once: it still holds what the waiter wrote, but not that it waited.
bool lockAwaited(int descriptor) {
#ifdef __linux__
    struct stat held {};
    if (::fstat(descriptor, &held) != 0) return false;
    char id[64];
    std::snprintf(id, sizeof id, " %02x:%02x:%llu ", ::major(held.st_dev), ::minor(held.st_dev),
                  static_cast<unsigned long long>(held.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find("-> FLOCK") != std::string::npos && line.find(id) != std::string::npos) return true;
    }
    return false;
#else
    (void)descriptor;
    return true;
#endif
}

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
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "one", error)) << error;
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
    // A write killed half-way leaves its temporary file, always the same one.
    const std::string temporary = sim::disk::temporaryFileFor(file);
    EXPECT_EQ(temporary, folder + "/.file.halvorin-sim-write");
    std::ofstream(temporary, std::ios::binary) << "half of a longer text that was being wr";
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "two", error)) << error;
    EXPECT_EQ(read(file), "two");
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFile, ASecondWriterAtTheSameMomentFailsAndChangesNothing) {
    std::string error;
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "first", error)) << error;
    // Another program holds the temporary file, in the middle of its write.
    const int other = ::open(sim::disk::temporaryFileFor(file).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    EXPECT_FALSE(sim::disk::replaceFileAtomically(file, "second", error, ".old"));
    EXPECT_EQ(error, "another program is writing it at the same moment");
    EXPECT_EQ(read(file), "first");
    EXPECT_FALSE(fs::exists(file + ".old"));
    ::close(other);
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "second", error)) << error;
    EXPECT_EQ(read(file), "second");
}

// A writer that waits takes its turn: once the other program's write is
// over, its own replaces the file whole.
TEST_F(AtomicFile, ASecondWriterThatWaitsWritesOnceTheFirstIsDone) {
    std::string error;
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "first", error)) << error;
    // Another program in the middle of its write: it holds the temporary
    // file, then renames it over the target, as a writer does.
    const std::string temporary = sim::disk::temporaryFileFor(file);
    const int other = ::open(temporary.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    ASSERT_EQ(::write(other, "other's", 7), 7);

    bool written = false;
    std::string waitedError;
    std::thread waiter([&] {
        written = sim::disk::replaceFileAtomically(file, "second", waitedError, {}, nullptr, sim::disk::OtherWriter::wait);
    });
    // Let go only once the waiter waits for the lock, or it would find the
    // way clear and never take the path of a writer that waited.
    EXPECT_TRUE(waitUntil([&] { return lockAwaited(other); })) << hung("the second writer waiting for the lock");
    ASSERT_EQ(::rename(temporary.c_str(), file.c_str()), 0);
    ::close(other);
    waiter.join();
    EXPECT_TRUE(written) << waitedError;
    EXPECT_EQ(read(file), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"file"});
}

// Whatever has the temporary file's name and is no file of ours to take
// over is in the way: the write fails saying what is there, and leaves it
// and the target as they were.
TEST_F(AtomicFile, WhatIsNoFileAtTheTemporaryNameFailsTheWriteAndKeepsNothingAside) {
    const std::string temporary = sim::disk::temporaryFileFor(file);
    const std::string elsewhere = folder + "/elsewhere";
    const struct {
        const char* kind;
        int (*make)(const std::string& at, const std::string& elsewhere);
    } obstacles[] = {
        {"a directory", [](const std::string& at, const std::string&) { return ::mkdir(at.c_str(), 0700); }},
        {"a FIFO", [](const std::string& at, const std::string&) { return ::mkfifo(at.c_str(), 0600); }},
        {"a symbolic link",
         [](const std::string& at, const std::string& to) { return ::symlink(to.c_str(), at.c_str()); }},
        {"a symbolic link", [](const std::string& at, const std::string&) { return ::symlink("nowhere", at.c_str()); }},
        {"a file that has another name as well",
         [](const std::string& at, const std::string& to) { return ::link(to.c_str(), at.c_str()); }},
    };
    std::string error;
    ASSERT_TRUE(sim::disk::replaceFileAtomically(file, "old", error)) << error;
    for (const auto& obstacle : obstacles) {
        std::ofstream(elsewhere, std::ios::binary) << "someone's";
        ASSERT_EQ(obstacle.make(temporary, elsewhere), 0) << obstacle.kind;
        EXPECT_FALSE(sim::disk::replaceFileAtomically(file, "new", error, ".damaged"));
        EXPECT_EQ(error, temporary + ", where the write makes its temporary file, is in the way: it is " +
                             obstacle.kind);
        EXPECT_EQ(read(file), "old");
        EXPECT_EQ(read(elsewhere), "someone's");
        EXPECT_FALSE(fs::exists(file + ".damaged"));
        fs::remove(temporary);
    }
}

TEST_F(AtomicFile, FollowsAChainOfLinksToATargetThatNeedNotExist) {
    ASSERT_EQ(::symlink("second", (folder + "/first").c_str()), 0);
    ASSERT_EQ(::symlink("sub/target", (folder + "/second").c_str()), 0);
    std::string target;
    std::string error;
    ASSERT_TRUE(sim::disk::linkTarget(folder + "/first", target, error)) << error;
    EXPECT_EQ(target, folder + "/sub/target");
    ASSERT_EQ(::symlink("loop", (folder + "/loop").c_str()), 0);
    EXPECT_FALSE(sim::disk::linkTarget(folder + "/loop", target, error));
    EXPECT_EQ(error, "Too many levels of symbolic links");
}

}  // namespace
}  // namespace halvorin::testing
