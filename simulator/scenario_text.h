// A scenario held whole in memory, for --check and --update, which keep
// the file: read through once to check every line, so that a scenario with
// an error in it runs nothing, and then again, a command at a time, each
// with the lines expected under it. Beside the text, nothing of it is held
// but the command at hand and the one after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "simulator/command_source.h"
#include "simulator/scenario/reader.h"

namespace simulator {

class ScenarioText final : public CommandSource {
public:
    // `text` must outlive the source.
    ScenarioText(std::string name, std::string_view text);

    const std::string& name() const override { return name_; }

    // Reads it through; the first error, if there is one.
    std::optional<scenario::Diagnostic> check();

    // After a check that found nothing: the commands, one a call, from the
    // first, each with its expected lines.
    Next next() override;

private:
    // The next command line's command, reading on from `position_`; the
    // expected lines on the way go to `owner`, when there is one.
    std::variant<std::optional<scenario::ScenarioCommand>, scenario::Diagnostic> readOn(
        scenario::ScenarioCommand* owner);

    std::string name_;
    std::string_view text_;
    std::size_t position_ = 0;
    scenario::IncrementalReader reader_;
    std::optional<scenario::ScenarioCommand> pending_;
    bool started_ = false;
};

}  // namespace simulator
