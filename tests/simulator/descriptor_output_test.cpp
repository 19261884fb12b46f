// A write into a pipe nobody reads, made on a thread that blocks the
// signals sent from outside (as the agent's does): it waits for room a
// slice at a time and gives up within one slice once a signal is noted,
// having written nothing more.
#include "simulator/descriptor_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#include "simulator/noted_signals.h"
#include "tests/support/hang_guard.h"

namespace halvorin::testing {
namespace {

// Fills the pipe whose write end is `descriptor` until not one byte more
// fits; returns how many bytes it holds.
std::size_t fill(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
    std::size_t held = 0;
    const std::string page(4096, 'p');
    for (std::size_t chunk : {page.size(), std::size_t{1}}) {
        ssize_t written = 0;
        while ((written = ::write(descriptor, page.data(), chunk)) > 0) held += static_cast<std::size_t>(written);
    }
    ::fcntl(descriptor, F_SETFL, flags);
    return held;
}

int failed(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

// The whole run, in a process of its own (a noted signal stays noted);
// 0 when the write gave up as it should.
int blockedWriteGivesUpAtANotedSignal() {
    simulator::noteSignals(simulator::kStopSignals);
    int ends[2];
    if (::pipe(ends) != 0) return failed("no pipe");
    const std::size_t held = fill(ends[1]);

    simulator::DescriptorOutput output(ends[1], 0);
    std::ostream stream(&output);
    std::atomic<bool> over{false};
    std::thread writer([&] {
        sigset_t outside;
        sigemptyset(&outside);
        for (const int number : simulator::kStopSignals) sigaddset(&outside, number);
        ::pthread_sigmask(SIG_BLOCK, &outside, nullptr);
        const std::string line(10000, 'x');
        stream.write(line.data(), static_cast<std::streamsize>(line.size()));
        over = true;
    });
    // Blocked: two slices have passed without room.
    if (!waitUntil([&] { return output.slicesWaited() >= 2 || over; })) {
        std::fprintf(stderr, "%s\n", hung("the writer's second slice of waiting for room").c_str());
        std::_Exit(3);
    }
    if (over) return failed("the write into a full pipe did not wait for room");

    std::raise(SIGTERM);  // noted on this thread; the writer's has it blocked
    const std::size_t before = output.slicesWaited();
    if (!waitUntil([&] { return over.load(); })) {
        std::fprintf(stderr, "%s\n", hung("the end of the blocked write after SIGTERM was noted").c_str());
        std::_Exit(3);
    }
    writer.join();
    const std::size_t after = output.slicesWaited();

    int left = 0;
    ::ioctl(ends[0], FIONREAD, &left);
    std::fprintf(stderr, "slices waited: %zu before the signal, %zu after; failure %d; pipe holds %d of %zu\n",
                 before, after - before, output.failure(), left, held);
    if (after - before > 1) return failed("the write went on waiting for more than one slice after the signal");
    if (output.failure() != EINTR || stream.good()) return failed("the write did not give up with EINTR");
    if (static_cast<std::size_t>(left) != held) return failed("something more was written after the signal");
    return 0;
}

TEST(DescriptorOutputDeathTest, ABlockedWriteGivesUpWithinOneSliceOfANotedSignal) {
    EXPECT_EXIT(std::exit(blockedWriteGivesUpAtANotedSignal()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace halvorin::testing
