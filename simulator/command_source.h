// Where the command loop's commands come from: a scenario read whole (a
// harness's, below), the text of a file held whole (scenario_text.h:
// --check and --update, which keep it), a stream read through once and
// then again as it runs (scenario_stream.h: the plain run, and real time
// from a file), or standard input taken as it arrives on real time
// (live_input.h).
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "simulator/scenario/diagnostic.h"
#include "simulator/scenario/reader.h"

namespace simulator {

class CommandSource {
public:
    // What stops a reading: an error in the scenario, or the input itself
    // failing ("cannot read FILE: REASON").
    using Failure = std::variant<scenario::Diagnostic, std::string>;
    // There are no more commands.
    struct End {};
    // No whole line is at hand yet: the loop lets time pass until
    // `descriptor` can be read, then asks again.
    struct AwaitInput {
        int descriptor = -1;
    };
    using Next = std::variant<scenario::ScenarioCommand, End, AwaitInput, Failure>;

    virtual ~CommandSource() = default;
    // The name its diagnostics use.
    virtual const std::string& name() const = 0;
    virtual Next next() = 0;
};

// The commands of a scenario read whole, in order.
class ScenarioCommands final : public CommandSource {
public:
    explicit ScenarioCommands(const scenario::Scenario& scenario) : scenario_(scenario) {}
    const std::string& name() const override { return scenario_.name; }
    Next next() override {
        if (next_ == scenario_.commands.size()) return End{};
        return scenario_.commands[next_++];
    }

private:
    const scenario::Scenario& scenario_;
    std::size_t next_ = 0;
};

}  // namespace simulator
