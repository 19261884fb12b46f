// What a new file must carry over from the file it replaces (atomic_file.h)
// for the replacement to differ from the old file only in its contents:
// owner and group, permission bits, extended attributes (and so, on Linux,
// access control lists), and a file with one name only. A file that cannot
// be replaced so is refused, never replaced with less.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace sim::disk {

// Why the existing regular file `target` (a link already followed), whose
// status is `status`, must not be replaced, or nullopt:
// - it is read-only to the process: its permissions let the process not
//   write it, or, for a process whose privilege would write it all the same
//   (root's), no one may write it ("Permission denied": a file made
//   read-only stays so);
// - it has other names (hard links), which a new file in its place would
//   part from it.
std::optional<std::string> replacementRefusal(const std::string& target, const struct stat& status);

// Gives the new file open for writing at `descriptor` what `target` has:
// its owner and group, its extended attributes and none it lacks, its
// permission bits. False, with what could not be carried over and why in
// `error`, when the process may not give one of them.
bool carryAttributes(const std::string& target, const struct stat& status, int descriptor, std::string& error);

}  // namespace sim::disk
