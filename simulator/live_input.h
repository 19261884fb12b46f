// Standard input on real time: commands taken one line at a time as they
// arrive, each read and run when its line end comes (or the input ends),
// never before. While no whole line is at hand the source asks the loop to
// wait for more, so that the agent's timers keep firing meanwhile.
#pragma once

#include <string>

#include "simulator/command_source.h"
#include "simulator/scenario/reader.h"

namespace simulator {

class LiveInput final : public CommandSource {
public:
    // Reads `descriptor`, which stays open: the caller's.
    LiveInput(std::string name, int descriptor);

    const std::string& name() const override { return name_; }
    Next next() override;

private:
    // The command or error of one line, or nothing for a line without one.
    std::optional<Next> feed(const scenario::LineSplitter::Piece& line);

    std::string name_;
    int descriptor_;
    bool readable_ = false;  // the loop has waited until a read will not block
    bool atEnd_ = false;
    scenario::LineSplitter lines_;
    scenario::IncrementalReader reader_;
};

}  // namespace simulator
