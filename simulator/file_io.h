// Reading a file whole. (Replacing one atomically: host/atomic_file.h.)
#pragma once

#include <istream>
#include <optional>
#include <string>

namespace simulator {

// The file's bytes; nullopt with the reason (such as "No such file or
// directory") in `error`.
std::optional<std::string> readWholeFile(const std::string& path, std::string& error);

// Everything left on the stream.
std::string readWholeStream(std::istream& in);

}  // namespace simulator
