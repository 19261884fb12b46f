#include "tools/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace scenario {

std::optional<std::string> readWholeFile(const std::string& path, std::string& error) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = "it is a directory";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text = readWholeStream(in);
    if (in.bad()) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return text;
}

std::string readWholeStream(std::istream& in) {
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return std::move(buffer).str();
}

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error) {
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
    auto fail = [&](int number) {
        ::close(descriptor);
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
    if (::fchmod(descriptor, mode) != 0) return fail(errno);

    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result = ::write(descriptor, contents.data() + written, contents.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(descriptor) != 0) return fail(errno);
    if (::close(descriptor) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        error = std::strerror(number);
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int number = errno;
        ::unlink(temporary.c_str());
        error = std::strerror(number);
        return false;
    }
    return true;
}

}  // namespace scenario
