#include "simulator/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "simulator/noted_signals.h"
#include "simulator/scenario/lexer.h"

namespace simulator {

std::optional<std::string> readScenarioFile(const std::string& path, std::string& error) {
    // The open of a FIFO waits for a writer, and a read for its bytes: a
    // signal the simulator acts on ends either wait.
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR && simulator::notedSignal() == 0);
    if (descriptor < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        error = "it is a directory";
        return std::nullopt;
    }
    std::string text;
    std::size_t lineStart = 0;
    char chunk[1 << 16];
    while (true) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR && simulator::notedSignal() == 0) continue;
        if (count < 0) {
            error = std::strerror(errno);
            ::close(descriptor);
            return std::nullopt;
        }
        if (count == 0) break;
        text.append(chunk, static_cast<std::size_t>(count));
        if (const std::size_t newline = text.rfind('\n'); newline != std::string::npos && newline >= lineStart) {
            lineStart = newline + 1;
        }
        // Room for a CR LF line end after the longest line.
        if (text.size() - lineStart > scenario::kMaximumLineLength + 1) break;
    }
    ::close(descriptor);
    return text;
}

}  // namespace simulator
