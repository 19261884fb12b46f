#include "platform/sim/control/defaults_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/sim/control/atomic_file.h"
#include "platform/sim/disk/file_attributes.h"
#include "platform/sim/disk/file_kind.h"

namespace sim::disk {

namespace {

constexpr std::string_view kHeader = "# halvorin-sim user defaults 1";

DefaultsFileRead refused(std::string problem) {
    DefaultsFileRead read;
    read.outcome = DefaultsFileRead::Outcome::refused;
    read.problem = std::move(problem);
    return read;
}

DefaultsFileRead notRegular(const std::string& path, mode_t mode) {
    return refused("--defaults " + path + ": not a regular file (" + fileKindName(mode) + ")");
}

DefaultsFileRead tooLarge(const std::string& path, std::size_t size) {
    return refused("--defaults " + path + ": " + defaultsFileSizeProblem(size));
}

DefaultsFileRead unreadable(const std::string& path, int number) {
    return refused("cannot read " + path + ": " + std::strerror(number));
}

}  // namespace

std::string defaultsFileSizeProblem(std::size_t size) {
    if (size <= kMaximumDefaultsFileSize) return {};
    return "larger than " + std::to_string(kMaximumDefaultsFileSize >> 20) + " MiB";
}

const char* unstorableDefaultsKey(std::string_view key) {
    if (key.empty()) return "the key is empty";
    if (key.find('=') != std::string_view::npos) return "the key holds \"=\"";
    if (key.find('\n') != std::string_view::npos) return "the key holds a line feed";
    if (key.find('\r') != std::string_view::npos) return "the key holds a carriage return";
    return nullptr;
}

std::string defaultsFileText(const DefaultsValues& values) {
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, value] : values) {
        text += key + (value ? "=true\n" : "=false\n");
    }
    return text;
}

std::variant<DefaultsValues, DefaultsFileDamage> parseDefaultsFile(std::string_view text) {
    if (text.empty()) return DefaultsFileDamage{0, "the file is empty", std::nullopt};
    DefaultsValues values;
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (number == 1) {
            if (line != kHeader) {
                return DefaultsFileDamage{1, "expected the header \"" + std::string(kHeader) + "\"", std::nullopt};
            }
            continue;
        }
        const std::size_t equals = line.find('=');
        const std::string_view value = equals == std::string_view::npos ? "" : line.substr(equals + 1);
        if (equals == std::string_view::npos || equals == 0 || (value != "true" && value != "false")) {
            return DefaultsFileDamage{number, "expected KEY=true or KEY=false", std::nullopt};
        }
        const std::string key(line.substr(0, equals));
        // The key holds no "=" nor line feed by how the line was split; a
        // carriage return it may, and the store could not write it back.
        if (const char* why = unstorableDefaultsKey(key)) {
            return DefaultsFileDamage{number, why, key};
        }
        if (!values.emplace(key, value == "true").second) {
            return DefaultsFileDamage{number, "a key given twice", key};
        }
    }
    return values;
}

DefaultsFileRead readDefaultsFile(const std::string& path) {
    // The kind first, so that a device or a FIFO is never opened: opening
    // one can block, or do something of its own.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        // No file, or no folder for one: the write's own check says which.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return unreadable(path, errno);
    }
    if (!S_ISREG(named.st_mode)) return notRegular(path, named.st_mode);
    if (const auto size = static_cast<std::size_t>(named.st_size); !defaultsFileSizeProblem(size).empty()) {
        return tooLarge(path, size);
    }

    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return {};
        return unreadable(path, errno);
    }
    DefaultsFileRead read;
    read.outcome = DefaultsFileRead::Outcome::read;
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0) {
        read = unreadable(path, errno);
    } else if (!S_ISREG(opened.st_mode)) {
        // Swapped for something else since it was looked at.
        read = notRegular(path, opened.st_mode);
    } else {
        // At most one byte more than the bound, so that a file that grows
        // while it is read is still refused, and never read to its end.
        char buffer[1 << 16];
        while (read.outcome == DefaultsFileRead::Outcome::read) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                read = unreadable(path, errno);
            } else if (count == 0) {
                break;
            } else {
                read.text.append(buffer, static_cast<std::size_t>(count));
                if (!defaultsFileSizeProblem(read.text.size()).empty()) read = tooLarge(path, read.text.size());
            }
        }
    }
    ::close(descriptor);
    return read;
}

std::optional<std::string> defaultsFileProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::string target;
    std::string error;
    if (!linkTarget(path, target, error)) return "cannot read " + path + ": " + error;
    const DefaultsFileRead read = readDefaultsFile(path);
    if (read.outcome == DefaultsFileRead::Outcome::refused) return read.problem;

    const fs::path parent = fs::path(target).parent_path();
    const std::string folder = parent.empty() ? std::string(".") : parent.string();
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) return "cannot write " + path + ": the folder " + folder + " does not exist";
        if (errno == ENOTDIR) return "cannot write " + path + ": " + folder + " is not a folder";
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) return "cannot write " + path + ": " + folder + " is not a folder";
    // Every write makes its new file in the folder and renames it over the
    // old one; and a file the user made read-only is theirs to keep so, as
    // is one a new file would not stand in for (replacing a file atomically
    // refuses both).
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write " + path + ": " + std::strerror(errno);
    if (read.outcome == DefaultsFileRead::Outcome::read && ::stat(target.c_str(), &status) == 0) {
        if (auto refusal = replacementRefusal(target, status)) return "cannot write " + path + ": " + *refusal;
    }
    return std::nullopt;
}

}  // namespace sim::disk
