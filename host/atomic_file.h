// Replacing a file so that a reader, or the next run after a kill at any
// moment, finds the old contents or the new, never a part: a temporary file
// beside it, flushed to the disk, renamed over it, and the directory flushed
// so that the rename itself is kept.
#pragma once

#include <string>
#include <string_view>

namespace host {

// A symbolic link is followed: its target is replaced. An existing file
// keeps its permissions; a new one gets what the umask allows. With
// `keepOldAs`, the old file (if any) is renamed to that name just before the
// new one takes its place. Returns false with the reason in `error`, and
// then `path` is as it was.
bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error,
                           const std::string& keepOldAs = {});

}  // namespace host
