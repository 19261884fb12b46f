// A scenario error: where and what, printed as `FILE:LINE: error: WHAT`.
#pragma once

#include <cstddef>
#include <string>

#include "simulator/scenario/text_escape.h"

namespace simulator::scenario {

// The name standard input goes by in diagnostics.
inline constexpr const char* kStandardInputName = "<stdin>";

struct Diagnostic {
    std::string file;
    std::size_t line = 0;  // 1-based; 0 when the error belongs to no line
    std::string message;

    // The file's name as given and the message may hold anything (a name
    // from the command line, a path in a reason): their control characters
    // are escaped, so that the diagnostic is one line and nothing of it is
    // a control sequence for the terminal.
    std::string text() const {
        const std::string where = escapedLineText(file);
        if (line == 0) return where + ": error: " + escapedLineText(message);
        return where + ":" + std::to_string(line) + ": error: " + escapedLineText(message);
    }
    bool operator==(const Diagnostic&) const = default;
};

}  // namespace simulator::scenario
