// What halvorin-sim says on standard error beside its transcript: its own
// complaints, the errors of a scenario, and what the machine has to say.
// Standard output is flushed first each time, so that the two streams,
// read together, show things in the order they happened.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/scenario/diagnostic.h"

namespace simulator {

class Messages {
public:
    Messages(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // `halvorin-sim: WHAT`, its control characters escaped, so that a file
    // name or a key never puts one on the terminal.
    void complain(std::string_view what);
    // `FILE:LINE: error: WHAT`.
    void report(const scenario::Diagnostic& diagnostic);
    // The machine's notices, each said once however many machines of the
    // run find the same thing.
    void passOn(const std::vector<std::string>& notices);
    // Whether standard output has failed a write; the first time, it says
    // `halvorin-sim: cannot write standard output: REASON`, unless a
    // signal cut the write short, which is the stop to report instead.
    bool outputFailed();

private:
    std::ostream& out_;
    std::ostream& err_;
    std::set<std::string> noticesGiven_;
    bool outputFailureSaid_ = false;
};

}  // namespace simulator
