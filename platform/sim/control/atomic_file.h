// Replacing a file so that a reader, or the next run after a kill at any
// moment, finds the old contents or the new, never a part: a temporary file
// beside it, flushed to the disk, renamed over it, and the directory flushed
// so that the rename itself is kept.
#pragma once

#include <string>
#include <string_view>

namespace sim::disk {

// Where a write to `path` really lands: a symbolic link (and a link to a
// link ...) is followed to its target, which need not exist yet. Only the
// last component is followed: a linked directory leads to the same folder
// either way. Returns false with the reason in `error` (a loop of links).
bool linkTarget(const std::string& path, std::string& target, std::string& error);

// The temporary file a replacement of `target` writes first. Its name is
// fixed, one per file, so that a write killed half-way leaves at most this
// one file behind, which the next write takes over.
std::string temporaryFileFor(const std::string& target);

// What a write does when another program is writing the same file.
enum class OtherWriter {
    fail,  // fails at once: the caller's own write would undo the other's
    wait,  // waits for it to finish, however long it takes, then writes its own
};

// Replaces the file at `path` with `contents`. A symbolic link is followed:
// its target is replaced, and the temporary file sits beside the target, so
// that a link to another filesystem works. An existing file is replaced
// faithfully or not at all (file_attributes.h): the new file has its owner
// and group, permissions and extended attributes, and one that is
// read-only, even to root, or has other names (hard links) is refused. A
// new file gets what the umask allows. Two programs writing
// the same file at once do not share the temporary file: the second one
// fails or waits, as `otherWriter` says, and the file is then one of the
// two whole. A temporary file that is something else (a folder, a link, a
// FIFO, a file with another name as well) is in the way, and the write
// fails saying so: it is not taken over.
//
// With `keepOldWithSuffix`, the old file (if any) is kept beside the target
// as TARGET + SUFFIX, or, when something already has that name, as the first
// free one of TARGET + SUFFIX + ".1", ".2", ...: nothing that exists is ever
// overwritten. It is linked (or copied) there before the new file takes its
// place, so that the path holds the old file or the new one at every moment.
// `keptAs` (if given) receives the name it went to, or "" when there was no
// old file.
//
// Returns false with the reason in `error`, and then `path` is as it was and
// nothing is kept aside.
bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error,
                           const std::string& keepOldWithSuffix = {}, std::string* keptAs = nullptr,
                           OtherWriter otherWriter = OtherWriter::fail);

}  // namespace sim::disk
