// Where the lines of a transcript go as they are observed.
#pragma once

#include <ostream>
#include <string>

namespace simulator {

class TranscriptSink {
public:
    virtual ~TranscriptSink() = default;
    // One whole line, without a line end.
    virtual void add(std::string line) = 0;
};

// Lines written to a stream as they come, one a line.
class StreamSink final : public TranscriptSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void add(std::string line) override { out_ << line << '\n'; }

private:
    std::ostream& out_;
};

}  // namespace simulator
