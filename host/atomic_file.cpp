#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace host {

namespace {

bool writeAll(int descriptor, std::string_view contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

}  // namespace

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error,
                           const std::string& keepOldAs) {
    namespace fs = std::filesystem;
    std::error_code code;
    fs::path target = path;
    if (fs::is_symlink(target, code)) {
        target = fs::canonical(target, code);
        if (code) {
            error = code.message();
            return false;
        }
    }
    const fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (directory / ("." + target.filename().string() + ".XXXXXX")).string();

    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        error = std::strerror(errno);
        return false;
    }
    auto fail = [&](int number, bool open) {
        if (open) {
            ::close(descriptor);
        }
        ::unlink(temporary.c_str());
        error = std::strerror(number);
        return false;
    };

    struct stat existing {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        // A new file gets what the process's umask lets an ordinary one have.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(descriptor, mode) != 0 || !writeAll(descriptor, contents) || ::fsync(descriptor) != 0) {
        return fail(errno, true);
    }
    if (::close(descriptor) != 0) {
        return fail(errno, false);
    }
    if (!keepOldAs.empty() && ::rename(target.c_str(), keepOldAs.c_str()) != 0 && errno != ENOENT) {
        return fail(errno, false);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail(errno, false);
    }
    // The rename itself reaches the disk with the directory.
    const int directoryDescriptor = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (directoryDescriptor >= 0) {
        ::fsync(directoryDescriptor);
        ::close(directoryDescriptor);
    }
    return true;
}

}  // namespace host
