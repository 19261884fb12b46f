// What the reader throws inside itself for a line it cannot read; it never
// leaves the reader, which turns it into a FILE:LINE diagnostic.
#pragma once

#include <string>

namespace simulator::scenario {

struct SyntaxError {
    std::string message;
};

}  // namespace simulator::scenario
