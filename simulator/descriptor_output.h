// Standard output and standard error as halvorin-sim writes them: a stream
// buffer over the descriptor itself, because the one the standard library
// puts behind std::cout neither says why a write failed nor ever gives up a
// write that a signal interrupts (it starts it again, and a run whose
// transcript goes into a pipe nobody reads would wait through SIGTERM).
//
// Here a write that fails is kept failed, with its errno, and nothing more
// is written; a write that has to wait for room (a pipe nobody reads) gives
// up, failing with EINTR, when a signal is noted (noted_signals.h),
// whichever thread it is on; and once a signal has been noted, nothing is
// written that would have to wait for room, so that a run stopped by a
// signal ends however its output is blocked.
#pragma once

#include <atomic>
#include <cstddef>
#include <ostream>
#include <streambuf>
#include <vector>

namespace simulator {

class DescriptorOutput final : public std::streambuf {
public:
    // `bufferSize` 0: every write goes straight to the descriptor.
    DescriptorOutput(int descriptor, std::size_t bufferSize);
    // Writes out what is still buffered, as far as it can.
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    // The errno of the first write that failed (EINTR: given up at a
    // signal), or 0 while every write has gone through.
    int failure() const { return failure_; }

    // How many slices of waiting for room have passed without room, for as
    // long as it lives: its own progress through a blocked write, which a
    // signal ends within one slice. Safe from any thread.
    std::size_t slicesWaited() const { return slicesWaited_.load(); }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    bool drain();
    bool writeAll(const char* bytes, std::size_t size);
    bool awaitRoom() const;

    int descriptor_;
    bool mayWait_ = false;
    std::vector<char> buffer_;
    int failure_ = 0;
    mutable std::atomic<std::size_t> slicesWaited_{0};
};

// Why `stream` cannot be written: 0 while it can; for a stream over a
// DescriptorOutput its failure(); EIO for any other stream gone bad.
int writeFailure(const std::ostream& stream);

}  // namespace simulator
