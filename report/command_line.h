// halvorin-report's command line:
//
//   halvorin-report [--listen SECONDS]
//   halvorin-report --help
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace halvorin::report {

// The longest listening: long enough to reach for each mouse on a desk.
inline constexpr double kLongestListen = 600.0;

struct Invocation {
    bool help = false;
    // --listen: how long, in seconds.
    std::optional<double> listenSeconds;
};

// `arguments` leaves out the program's name. What is wrong, for standard
// error after "halvorin-report: ", when something is.
std::variant<Invocation, std::string> parseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string usageText();

}  // namespace halvorin::report
