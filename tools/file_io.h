// Reading a file whole, and replacing one atomically.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace scenario {

// The file's bytes; nullopt with the reason (such as "No such file or
// directory") in `error`.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error);

// Everything left on the stream.
std::string readWholeStream(std::istream& in);

// Writes a temporary file beside `path` and renames it over `path`, so that
// a reader sees either the old contents or the new, never a part. A
// symbolic link is followed: its target is replaced. An existing file keeps
// its permissions. Returns false with the reason in `error`.
bool replaceFileAtomically(const std::string& path, std::string_view contents, std::string& error);

}  // namespace scenario
