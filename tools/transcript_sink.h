// Where the lines of a transcript go as they are observed.
#pragma once

#include <string>

namespace scenario {

class TranscriptSink {
public:
    virtual ~TranscriptSink() = default;
    // One whole line, without a line end.
    virtual void add(std::string line) = 0;
};

}  // namespace scenario
