// halvorin-sim's options.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace simulator {

struct Options {
    enum class Mode { run, check, update, realtime, icons, help };
    Mode mode = Mode::run;
    // run and realtime: at most one, "-" for standard input (also the
    // default); check and update: one or more.
    std::vector<std::string> files;
    std::string iconDirectory;
    int scale = 2;
    std::optional<std::string> defaultsFile;
};

inline constexpr int kMaximumScale = 64;

// The options, or what is wrong with them. `arguments` leaves out the
// program's name.
std::variant<Options, std::string> parseCommandLine(const std::vector<std::string>& arguments);

// The --help text.
std::string usageText();

}  // namespace simulator
