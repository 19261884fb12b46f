// The file that keeps halvorin-sim's simulated user defaults from one run to
// the next (`--defaults FILE`): its format, and how it is read on the
// machine the simulator runs on. (It is written with atomic_file.h.)
//
// The format: the line "# halvorin-sim user defaults 1", then one
// "KEY=true" or "KEY=false" a line, keys in order, each once.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sim::disk {

// A defaults file holds a handful of lines: a larger file is not one, and is
// refused rather than read to its end. The one bound for both sides: what
// would come out larger is not written either, so that every file a run
// writes, the next run can read.
inline constexpr std::size_t kMaximumDefaultsFileSize = 1 << 20;

// "larger than 1 MiB" when `size` bytes pass that bound, else "".
std::string defaultsFileSizeProblem(std::size_t size);

// Why `key` cannot be a line of the file, or null when it can: the one rule
// for what the store keeps and a scenario may write. A key must not be
// empty, nor hold "=", a line feed or a carriage return.
const char* unstorableDefaultsKey(std::string_view key);

using DefaultsValues = std::map<std::string, bool>;

// The whole file for `values`; every key must be storable. It may come out
// larger than kMaximumDefaultsFileSize: a writer checks its size before it
// writes (defaultsFileSizeProblem).
std::string defaultsFileText(const DefaultsValues& values);

// Where and what is wrong with a file that does not parse.
struct DefaultsFileDamage {
    std::size_t line = 0;            // 1-based; 0 when it is about the whole file
    std::string problem;             // such as "expected KEY=true or KEY=false"
    std::optional<std::string> key;  // the key it is about, as the file holds it
    bool operator==(const DefaultsFileDamage&) const = default;
};

std::variant<DefaultsValues, DefaultsFileDamage> parseDefaultsFile(std::string_view text);

// The file as a run finds it at its start.
struct DefaultsFileRead {
    enum class Outcome {
        missing,  // nothing stored yet (a link to nothing included)
        read,     // `text` holds its bytes
        refused,  // `problem` says why
    };
    Outcome outcome = Outcome::missing;
    std::string text;
    std::string problem;
};

// Reads the file at `path`, following links. Only a regular file of at most
// kMaximumDefaultsFileSize bytes is read; anything else (a directory, a
// device, a FIFO, a socket, a file that cannot be opened) is refused, and
// is never opened when its kind shows first. `problem` is a whole message:
// "--defaults PATH: not a regular file (a character device)",
// "--defaults PATH: larger than 1 MiB", "cannot read PATH: REASON".
DefaultsFileRead readDefaultsFile(const std::string& path);

// Whether a run may keep its defaults at `path`: nullopt, or the message
// that says why not. Everything readDefaultsFile refuses, and a file that
// cannot be written: "cannot write PATH: REASON", where a file that exists
// must be writable, and the folder it is in (or would be made in) must
// exist and be writable, since every write makes a new file beside it.
std::optional<std::string> defaultsFileProblem(const std::string& path);

}  // namespace sim::disk
