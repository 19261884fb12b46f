#include "platform/sim/control/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/sim/disk/file_attributes.h"
#include "platform/sim/disk/file_kind.h"

namespace sim::disk {

namespace {

namespace fs = std::filesystem;

// As many links in a row as the system itself follows before ELOOP.
constexpr int kMaximumLinks = 40;
// A file aside is never overwritten; past this many, something is wrong.
constexpr int kMaximumAsideNames = 10000;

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

std::string directoryOf(const std::string& file) {
    const fs::path parent = fs::path(file).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Opens the target's temporary file for writing, created if need be, and
// holds an exclusive lock on it. The lock is what keeps a second writer off
// it; the name is checked to still be that file once the lock is held,
// because a writer before us may have renamed it over its target meanwhile.
// A writer that waits blocks in the lock for as long as the other holds it,
// with no limit of its own: the kernel lets a lock go when its holder's
// descriptor closes, however the holder ends, so the wait lasts exactly as
// long as the other's write, on a busy machine as on a quiet one.
// Returns the descriptor, or -1 with errno set (EWOULDBLOCK: another writer
// holds it; EINTR: a signal ended the wait; EEXIST: something else has the
// name, and `inTheWay` says what).
int openOwnTemporary(const std::string& temporary, OtherWriter otherWriter, std::string& inTheWay) {
    for (int attempt = 0;; ++attempt) {
        if (otherWriter == OtherWriter::fail && attempt == 8) {
            errno = EAGAIN;
            return -1;
        }
        // Not through a link, and without waiting for a reader if a FIFO
        // has been put there.
        const int descriptor =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            // A folder, a link or a FIFO with no reader: the reason the open
            // gives ("No such device or address") would not say which.
            const int reason = errno;
            struct stat named {};
            if (::lstat(temporary.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
                inTheWay = fileKindName(named.st_mode);
                errno = EEXIST;
                return -1;
            }
            errno = reason;
            return -1;
        }
        auto give_up = [descriptor](int number) {
            ::close(descriptor);
            errno = number;
            return -1;
        };
        if (::flock(descriptor, otherWriter == OtherWriter::wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
            return give_up(errno);
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(descriptor, &opened) != 0) {
            return give_up(errno);
        }
        if (::lstat(temporary.c_str(), &named) == 0 && sameFile(opened, named)) {
            if (!S_ISREG(opened.st_mode)) {
                inTheWay = fileKindName(opened.st_mode);
                return give_up(EEXIST);
            }
            // A file that has another name too is someone's: emptying it
            // would empty that one.
            if (opened.st_nlink > 1) {
                inTheWay = "a file that has another name as well";
                return give_up(EEXIST);
            }
            if (::ftruncate(descriptor, 0) != 0) {
                return give_up(errno);
            }
            return descriptor;
        }
        ::close(descriptor);
    }
}

// Copies `from` to the new file `to` (which must not exist), flushed to the
// disk. Returns 0 or the errno.
int copyAside(const std::string& from, const std::string& to, mode_t mode) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return errno;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        const int number = errno;
        ::close(in);
        return number;
    }
    int number = 0;
    char buffer[1 << 16];
    while (number == 0) {
        const ssize_t count = ::read(in, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            number = errno;
        } else if (count == 0) {
            break;
        } else if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(count)))) {
            number = errno;
        }
    }
    if (number == 0 && ::fsync(out) != 0) {
        number = errno;
    }
    ::close(in);
    if (::close(out) != 0 && number == 0) {
        number = errno;
    }
    if (number != 0) {
        ::unlink(to.c_str());
    }
    return number;
}

// Keeps the file at `target` under the first free name of `base`, base.1,
// base.2, ...: the name it took, "" when there is no file at `target`; or
// false with errno set.
bool keepAside(const std::string& target, const std::string& base, mode_t mode, std::string& kept) {
    kept.clear();
    for (int number = 0; number < kMaximumAsideNames; ++number) {
        const std::string name = number == 0 ? base : base + "." + std::to_string(number);
        if (::link(target.c_str(), name.c_str()) == 0) {
            kept = name;
            return true;
        }
        const int reason = errno;
        if (reason == EEXIST) {
            continue;
        }
        struct stat old {};
        if (reason == ENOENT && ::lstat(target.c_str(), &old) != 0 && errno == ENOENT) {
            return true;  // nothing to keep
        }
        // A filesystem without hard links: a copy does as well.
        if (reason == EPERM || reason == ENOTSUP || reason == EOPNOTSUPP || reason == EMLINK || reason == EXDEV) {
            const int copied = copyAside(target, name, mode);
            if (copied == 0) {
                kept = name;
                return true;
            }
            if (copied == EEXIST) {
                continue;
            }
            errno = copied;
            return false;
        }
        errno = reason;
        return false;
    }
    errno = EEXIST;
    return false;
}

}  // namespace

bool linkTarget(const std::string& path, std::string& target, std::string& error) {
    fs::path current = path;
    for (int links = 0;; ++links) {
        struct stat entry {};
        if (::lstat(current.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
            target = current.string();
            return true;
        }
        if (links == kMaximumLinks) {
            error = std::strerror(ELOOP);
            return false;
        }
        std::error_code code;
        const fs::path next = fs::read_symlink(current, code);
        if (code) {
            error = code.message();
            return false;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
}

std::string temporaryFileFor(const std::string& target) {
    const fs::path file = target;
    return (file.parent_path() / ("." + file.filename().string() + ".halvorin-sim-write")).string();
}

bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error,
                           const std::string& keepOldWithSuffix, std::string* keptAs, OtherWriter otherWriter) {
    std::string target;
    if (!linkTarget(path, target, error)) {
        return false;
    }
    // A file that a new one cannot stand in for faithfully is left as it is.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (auto refusal = replacementRefusal(target, existing)) {
            error = *refusal;
            return false;
        }
    }
    const std::string temporary = temporaryFileFor(target);
    std::string inTheWay;
    const int descriptor = openOwnTemporary(temporary, otherWriter, inTheWay);
    if (descriptor < 0) {
        if (!inTheWay.empty()) {
            error = temporary + ", where the write makes its temporary file, is in the way: it is " + inTheWay;
        } else if (errno == EWOULDBLOCK) {
            error = "another program is writing it at the same moment";
        } else if (errno == EINTR) {
            error = "interrupted while waiting for another program's write of it";
        } else {
            error = std::strerror(errno);
        }
        return false;
    }
    // The lock goes with the descriptor, which stays open until the new file
    // has its name.
    auto failWith = [&](std::string why) {
        ::unlink(temporary.c_str());
        ::close(descriptor);
        error = std::move(why);
        return false;
    };
    auto fail = [&](int number) { return failWith(std::strerror(number)); };

    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
        std::string lacking;
        if (!carryAttributes(target, existing, descriptor, lacking)) {
            return failWith(lacking);
        }
    } else {
        // A new file gets what the process's umask lets an ordinary one have.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
        if (::fchmod(descriptor, mode) != 0) {
            return fail(errno);
        }
    }
    if (!writeAll(descriptor, contents) || ::fsync(descriptor) != 0) {
        return fail(errno);
    }
    std::string kept;
    if (!keepOldWithSuffix.empty() && !keepAside(target, target + keepOldWithSuffix, mode, kept)) {
        return fail(errno);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int number = errno;
        if (!kept.empty()) {
            ::unlink(kept.c_str());
        }
        return fail(number);
    }
    ::close(descriptor);
    // The rename itself reaches the disk with the directory.
    const int directoryDescriptor = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryDescriptor >= 0) {
        ::fsync(directoryDescriptor);
        ::close(directoryDescriptor);
    }
    if (keptAs != nullptr) {
        *keptAs = kept;
    }
    return true;
}

}  // namespace sim::disk
