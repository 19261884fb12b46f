// A scenario error: where and what, printed as `FILE:LINE: error: WHAT`.
#pragma once

#include <cstddef>
#include <string>

namespace simulator::scenario {

// The name standard input goes by in diagnostics.
inline constexpr const char* kStandardInputName = "<stdin>";

struct Diagnostic {
    std::string file;
    std::size_t line = 0;  // 1-based; 0 when the error belongs to no line
    std::string message;

    std::string text() const {
        if (line == 0) return file + ": error: " + message;
        return file + ":" + std::to_string(line) + ": error: " + message;
    }
    bool operator==(const Diagnostic&) const = default;
};

}  // namespace simulator::scenario
