#include "simulator/descriptor_output.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "simulator/noted_signals.h"

namespace simulator {

namespace {

// As much as a pipe takes in one piece, without waiting, once it has room.
constexpr std::size_t kWriteWithoutWaiting = 4096;
// How long a wait for room lasts before it looks for a noted signal again.
constexpr int kRoomWaitMilliseconds = 50;

// Whether a write would go through (or fail) now rather than wait, after
// waiting up to `milliseconds` for that.
bool writable(int descriptor, int milliseconds) {
    pollfd watched{descriptor, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, milliseconds);
    return ready > 0 || (ready < 0 && errno != EINTR);
}

}  // namespace

DescriptorOutput::DescriptorOutput(int descriptor, std::size_t bufferSize)
    : descriptor_(descriptor), buffer_(bufferSize) {
    if (!buffer_.empty()) setp(buffer_.data(), buffer_.data() + buffer_.size());
    // A pipe, a socket or a terminal may have no room; a file always has.
    struct stat status {};
    mayWait_ = ::fstat(descriptor, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
}

// Waits until a piece can be written without waiting, a slice at a time, so
// that a signal noted meanwhile is seen whatever thread writes (the agent's,
// which blocks the signals sent from outside, writes the lines it observes).
// False when a noted signal ends the wait.
bool DescriptorOutput::awaitRoom() const {
    while (simulator::notedSignal() == 0) {
        if (writable(descriptor_, kRoomWaitMilliseconds)) return true;
        ++slicesWaited_;
    }
    return writable(descriptor_, 0);
}

DescriptorOutput::~DescriptorOutput() { drain(); }

bool DescriptorOutput::writeAll(const char* bytes, std::size_t size) {
    if (failure_ != 0) return false;
    while (size > 0) {
        std::size_t piece = size;
        if (mayWait_) {
            if (!awaitRoom()) {
                failure_ = EINTR;
                return false;
            }
            piece = std::min(piece, kWriteWithoutWaiting);
        }
        const ssize_t written = ::write(descriptor_, bytes, piece);
        if (written < 0) {
            // Interrupted by a signal the simulator acts on: given up, so
            // that the run can stop; by any other, tried again.
            if (errno == EINTR && simulator::notedSignal() == 0) continue;
            failure_ = errno;
            return false;
        }
        if (written == 0) {
            failure_ = EIO;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DescriptorOutput::drain() {
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    if (pending == 0) return failure_ == 0;
    const bool written = writeAll(pbase(), pending);
    // What could not be written is dropped: nothing more goes out anyway.
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    if (buffer_.empty()) return writeAll(&byte, 1) ? c : traits_type::eof();
    *pptr() = byte;
    pbump(1);
    return c;
}

std::streamsize DescriptorOutput::xsputn(const char* bytes, std::streamsize count) {
    const auto size = static_cast<std::size_t>(count);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), bytes, size);
        pbump(static_cast<int>(size));
        return count;
    }
    if (!drain()) return 0;
    if (size >= buffer_.size()) return writeAll(bytes, size) ? count : 0;
    traits_type::copy(pptr(), bytes, size);
    pbump(static_cast<int>(size));
    return count;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

int writeFailure(const std::ostream& stream) {
    if (const auto* output = dynamic_cast<const DescriptorOutput*>(stream.rdbuf())) {
        if (output->failure() != 0) return output->failure();
    }
    return stream.good() ? 0 : EIO;
}

}  // namespace simulator
