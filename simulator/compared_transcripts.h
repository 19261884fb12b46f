// The sink of --check and --update: each command's lines compared, as they
// come, with the lines written under it, and kept only when they differ, so
// that a run whose lines are as written keeps nothing beside its file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "simulator/scenario/expected_lines.h"
#include "simulator/transcript_sink.h"

namespace simulator {

class ComparedTranscripts final : public TranscriptSink {
public:
    void commandBegins(const std::vector<std::string>& expected) override;
    void add(std::string line) override;
    // After the run: the commands whose lines differ.
    scenario::DifferingTranscripts take();

private:
    // The command at hand is over: kept if it differs.
    void commandEnds();

    bool begun_ = false;
    std::size_t command_ = 0;
    std::vector<std::string> expected_;  // the command at hand's
    std::size_t matched_ = 0;            // how many of its lines came as written
    bool differs_ = false;
    std::vector<std::string> lines_;     // once it differs: all its lines so far
    scenario::DifferingTranscripts differing_;
};

}  // namespace simulator
