// A scenario run as it is read, for the run modes that keep no transcript:
// its text is read through once to check every line, so that a scenario with
// an error in it runs nothing, and then again, one command at a time, while
// it runs. Nothing of it is held but the line at hand, however long it is.
// Standard input (or any input that cannot be read twice, such as a FIFO)
// goes to an unnamed temporary file the first time through.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "simulator/command_source.h"
#include "simulator/scenario/reader.h"

namespace simulator {

class ScenarioStream final : public CommandSource {
public:
    // FILE, or standard input for "-" (read from `standardInput`). Null
    // with "cannot read FILE: REASON" in `error` when it cannot be opened.
    static std::unique_ptr<ScenarioStream> open(const std::string& file, int standardInput, std::string& error);
    ~ScenarioStream() override;
    ScenarioStream(const ScenarioStream&) = delete;
    ScenarioStream& operator=(const ScenarioStream&) = delete;

    const std::string& name() const override { return name_; }

    // Reads it through; the first error, if there is one.
    std::optional<Failure> check();

    // After a check that found nothing: the commands, one a call, from the
    // first. It never waits for input that is not there: it reads a file,
    // or the copy it kept of what came through.
    Next next() override;

private:
    ScenarioStream(std::string file, std::string name, int descriptor, bool owned);
    // The next line, reading more as needed; nullopt at the end.
    std::variant<std::optional<scenario::LineSplitter::Piece>, Failure> nextLine();

    std::string file_;  // as given, for I/O errors
    std::string name_;
    int descriptor_;
    bool owned_;
    int spool_ = -1;  // the bytes of an input that cannot be read twice
    bool spooling_ = false;
    bool atEnd_ = false;
    scenario::LineSplitter splitter_;
    scenario::IncrementalReader reader_;
};

}  // namespace simulator
