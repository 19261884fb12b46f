#include "platform/sim/disk/file_attributes.h"

#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/acl.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace sim::disk {

namespace {

// The two systems' forms of the extended-attribute calls; the path ones
// never follow a link (the target is no link: it was followed already).
#if defined(__APPLE__)
ssize_t listNames(const char* path, char* names, std::size_t size) {
    return ::listxattr(path, names, size, XATTR_NOFOLLOW);
}
ssize_t listNames(int descriptor, char* names, std::size_t size) {
    return ::flistxattr(descriptor, names, size, 0);
}
ssize_t valueOf(const char* path, const char* name, void* value, std::size_t size) {
    return ::getxattr(path, name, value, size, 0, XATTR_NOFOLLOW);
}
ssize_t valueOf(int descriptor, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(descriptor, name, value, size, 0, 0);
}
int setValue(int descriptor, const char* name, const void* value, std::size_t size) {
    return ::fsetxattr(descriptor, name, value, size, 0, 0);
}
int removeValue(int descriptor, const char* name) { return ::fremovexattr(descriptor, name, 0); }
#else
ssize_t listNames(const char* path, char* names, std::size_t size) { return ::llistxattr(path, names, size); }
ssize_t listNames(int descriptor, char* names, std::size_t size) {
    return ::flistxattr(descriptor, names, size);
}
ssize_t valueOf(const char* path, const char* name, void* value, std::size_t size) {
    return ::lgetxattr(path, name, value, size);
}
ssize_t valueOf(int descriptor, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(descriptor, name, value, size);
}
int setValue(int descriptor, const char* name, const void* value, std::size_t size) {
    return ::fsetxattr(descriptor, name, value, size, 0);
}
int removeValue(int descriptor, const char* name) { return ::fremovexattr(descriptor, name); }
#endif

// A call that first says how large its answer is, then gives it; tried
// again if the answer grows in between. nullopt with errno set.
template <typename Call>
std::optional<std::vector<char>> sized(Call call) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0) return std::nullopt;
        std::vector<char> answer(static_cast<std::size_t>(size));
        const ssize_t got = call(answer.data(), answer.size());
        if (got >= 0) {
            answer.resize(static_cast<std::size_t>(got));
            return answer;
        }
        if (errno != ERANGE) return std::nullopt;
    }
    errno = ERANGE;
    return std::nullopt;
}

// The names of a file's extended attributes: none where the filesystem
// keeps none. nullopt with errno set.
template <typename File>
std::optional<std::vector<std::string>> namesOf(File file) {
    auto list = sized([&](char* names, std::size_t size) { return listNames(file, names, size); });
    if (!list) {
        if (errno == ENOTSUP || errno == EOPNOTSUPP) return std::vector<std::string>{};
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (std::size_t start = 0; start < list->size();) {
        const std::string_view name(list->data() + start);
        if (!name.empty()) names.emplace_back(name);
        start += name.size() + 1;
    }
    return names;
}

template <typename File>
std::optional<std::vector<char>> attributeOf(File file, const std::string& name) {
    return sized([&](char* value, std::size_t size) { return valueOf(file, name.c_str(), value, size); });
}

std::string because(int number) { return std::string(": ") + std::strerror(number); }

#if defined(__APPLE__)
// On a Mac an access control list is no extended attribute: it goes on its
// own, and the new file keeps none the old one lacks.
bool carryAccessControlList(const std::string& target, int descriptor, std::string& error) {
    acl_t list = ::acl_get_link_np(target.c_str(), ACL_TYPE_EXTENDED);
    if (list == nullptr) {
        list = ::acl_init(0);
        acl_t inherited = ::acl_get_fd_np(descriptor, ACL_TYPE_EXTENDED);
        if (inherited == nullptr) {
            ::acl_free(list);
            return true;
        }
        ::acl_free(inherited);
    }
    const bool carried = ::acl_set_fd_np(descriptor, list, ACL_TYPE_EXTENDED) == 0;
    const int number = errno;
    ::acl_free(list);
    if (!carried) error = "its access control list cannot be given to a new file" + because(number);
    return carried;
}
#endif

}  // namespace

std::optional<std::string> replacementRefusal(const std::string& target, const struct stat& status) {
    if (::access(target.c_str(), W_OK) != 0) return std::strerror(errno);
    if (::geteuid() == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return std::strerror(EACCES);
    if (status.st_nlink > 1) {
        return "it has " + std::to_string(status.st_nlink) +
               " names (hard links), which a new file in its place would not keep";
    }
    return std::nullopt;
}

bool carryAttributes(const std::string& target, const struct stat& status, int descriptor, std::string& error) {
    struct stat own {};
    if (::fstat(descriptor, &own) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // First, because a change of owner takes the set-ID bits away.
    if ((own.st_uid != status.st_uid || own.st_gid != status.st_gid) &&
        ::fchown(descriptor, status.st_uid, status.st_gid) != 0) {
        error = "its owner and group (uid " + std::to_string(status.st_uid) + ", gid " +
                std::to_string(status.st_gid) + ") cannot be given to a new file" + because(errno);
        return false;
    }

    const auto names = namesOf(target.c_str());
    if (!names) {
        error = "its extended attributes cannot be read" + because(errno);
        return false;
    }
    const auto present = namesOf(descriptor);
    if (!present) {
        error = "the extended attributes of a new file cannot be read" + because(errno);
        return false;
    }
    // What the new file got from its folder (a default access control list,
    // say) and the old one does not have.
    for (const std::string& name : *present) {
        if (std::find(names->begin(), names->end(), name) != names->end()) continue;
        if (removeValue(descriptor, name.c_str()) != 0) {
            error = "a new file has the extended attribute " + name + ", which it lacks, and it cannot be taken away" +
                    because(errno);
            return false;
        }
    }
    for (const std::string& name : *names) {
        const auto value = attributeOf(target.c_str(), name);
        if (!value) {
            error = "its extended attribute " + name + " cannot be read" + because(errno);
            return false;
        }
        // One the system gives every new file as it gave the old (a
        // security label, say) need not be set, which may take privilege.
        if (attributeOf(descriptor, name) == value) continue;
        if (setValue(descriptor, name.c_str(), value->data(), value->size()) != 0) {
            error = "its extended attribute " + name + " cannot be given to a new file" + because(errno);
            return false;
        }
    }
#if defined(__APPLE__)
    if (!carryAccessControlList(target, descriptor, error)) return false;
#endif

    // Last: on Linux an access control list set above also sets the group's
    // bits, which are the old file's already.
    if (::fchmod(descriptor, status.st_mode & 07777) != 0) {
        error = "its permissions cannot be given to a new file" + because(errno);
        return false;
    }
    return true;
}

}  // namespace sim::disk
