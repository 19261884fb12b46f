#include "simulator/compared_transcripts.h"

#include <utility>

namespace simulator {

void ComparedTranscripts::commandBegins(const std::vector<std::string>& expected) {
    if (begun_) {
        commandEnds();
        ++command_;
    }
    // Lines that came before the first command are the first command's,
    // and make it differ.
    if (begun_ || lines_.empty()) {
        differs_ = false;
        lines_.clear();
    }
    begun_ = true;
    expected_ = expected;
    matched_ = 0;
}

void ComparedTranscripts::add(std::string line) {
    if (!begun_) {
        differs_ = true;
        lines_.push_back(std::move(line));
        return;
    }
    if (!differs_) {
        if (matched_ < expected_.size() && line == expected_[matched_]) {
            ++matched_;
            return;
        }
        // The lines so far were the expected ones.
        differs_ = true;
        lines_.assign(expected_.begin(), expected_.begin() + static_cast<std::ptrdiff_t>(matched_));
    }
    lines_.push_back(std::move(line));
}

void ComparedTranscripts::commandEnds() {
    if (!differs_ && matched_ != expected_.size()) {
        // Fewer lines than written: the ones that came.
        differs_ = true;
        lines_.assign(expected_.begin(), expected_.begin() + static_cast<std::ptrdiff_t>(matched_));
    }
    if (differs_) differing_.add(command_, lines_);
}

scenario::DifferingTranscripts ComparedTranscripts::take() {
    if (begun_) commandEnds();
    begun_ = false;
    return std::move(differing_);
}

}  // namespace simulator
