// Where the lines of a transcript go as they are observed: the command
// loop's sinks. The lines come whole from the machine
// (simulator/machine/transcript_format.h); a sink only keeps or writes them.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace simulator {

class TranscriptSink {
public:
    virtual ~TranscriptSink() = default;
    // A command of the scenario begins: the lines from here on are its.
    // `expected` are the lines the scenario writes under it (none where the
    // mode reads none).
    virtual void commandBegins(const std::vector<std::string>& expected) { static_cast<void>(expected); }
    // One whole line, without a line end.
    virtual void add(std::string line) = 0;
    // Everything so far is to be where it is going now (real time, where
    // someone watches the transcript as it comes).
    virtual void flush() {}
};

// Lines written to a stream as they come, one a line: the plain run and
// real time.
class StreamSink final : public TranscriptSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void add(std::string line) override { out_ << line << '\n'; }
    void flush() override { out_.flush(); }

private:
    std::ostream& out_;
};

// Each command's lines kept apart, in order, for a harness that looks at
// them all. (--check and --update keep only the lines that differ:
// compared_transcripts.h.)
class CommandTranscripts final : public TranscriptSink {
public:
    void commandBegins(const std::vector<std::string>&) override { transcripts_.emplace_back(); }
    void add(std::string line) override {
        if (transcripts_.empty()) transcripts_.emplace_back();
        transcripts_.back().push_back(std::move(line));
    }
    std::vector<std::vector<std::string>>& transcripts() { return transcripts_; }

private:
    std::vector<std::vector<std::string>> transcripts_;
};

// Lines that go nowhere, for a harness that looks at the machine itself.
class DiscardingSink final : public TranscriptSink {
public:
    void add(std::string) override {}
};

}  // namespace simulator
