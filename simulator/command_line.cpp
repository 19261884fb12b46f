#include "simulator/command_line.h"

#include <charconv>

#include "simulator/scenario/parser.h"

namespace simulator {

namespace {

// Where the second column of the help begins.
constexpr std::size_t kColumn = 20;

}  // namespace

std::string usageText() {
    std::string text =
        "usage: halvorin-sim [--defaults FILE] [FILE | -]\n"
        "       halvorin-sim [--defaults FILE] --check FILE...\n"
        "       halvorin-sim [--defaults FILE] --update FILE...\n"
        "       halvorin-sim [--defaults FILE] --realtime [FILE | -]\n"
        "       halvorin-sim --icons DIR [--scale N]\n"
        "       halvorin-sim --help\n"
        "\n"
        "Runs the Halvorin agent on a simulated macOS, driven by a scenario.\n"
        "\n"
        "  FILE, -           run the scenario (standard input for - or none) on\n"
        "                    virtual time and print its transcript\n"
        "  --check FILE...   run each scenario and compare its transcript with the\n"
        "                    expected lines written in it; exit 1 if any differs\n"
        "  --update FILE...  run each scenario and rewrite its expected lines\n"
        "  --realtime        run on wall-clock time, taking commands from standard\n"
        "                    input as they arrive (or from FILE)\n"
        "  --icons DIR       write status-icon-inactive.png and status-icon-active.png\n"
        "  --scale N         pixels a point for --icons, 1 to 64 (default 2)\n"
        "  --defaults FILE   keep the simulated user defaults in FILE across runs\n"
        "  --help            show this text\n"
        "\n";
    text += "Scenario commands, one a line (docs/simulator.md has the whole language):\n";
    for (const scenario::CommandUsage& command : scenario::commandUsages()) {
        // The usage in the first column, what it does beside it, or under
        // it when the usage is too long.
        std::string line = "  " + std::string(command.usage);
        line += line.size() < kColumn ? std::string(kColumn - line.size(), ' ') : "\n" + std::string(kColumn, ' ');
        text += line + std::string(command.what) + "\n";
    }
    text +=
        "\n"
        "Exit status: 0 on success, 1 when --check finds a difference, 2 on a\n"
        "scenario error, a usage error, a file that cannot be read or written or\n"
        "output that cannot be written, 130 or 143 when SIGINT or SIGTERM stops a\n"
        "run on virtual time.\n";
    return text;
}

std::variant<Options, std::string> parseCommandLine(const std::vector<std::string>& arguments) {
    Options options;
    bool modeGiven = false;
    bool scaleGiven = false;
    bool optionsEnded = false;

    auto setMode = [&](Options::Mode mode, const std::string& name) -> std::optional<std::string> {
        if (modeGiven) return "only one of --check, --update, --realtime, --icons and --help may be given (" +
                              name + ")";
        modeGiven = true;
        options.mode = mode;
        return std::nullopt;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string argument = arguments[i];
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            options.files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::optional<std::string> inlineValue;
        if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
            inlineValue = argument.substr(equals + 1);
            argument.resize(equals);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue) return inlineValue;
            if (i + 1 < arguments.size()) return arguments[++i];
            return std::nullopt;
        };
        auto takesNoValue = [&]() -> std::optional<std::string> {
            if (inlineValue) return argument + " takes no value";
            return std::nullopt;
        };

        std::optional<std::string> problem;
        if (argument == "--help" || argument == "-h") {
            problem = takesNoValue();
            if (!problem) problem = setMode(Options::Mode::help, argument);
        } else if (argument == "--check") {
            problem = takesNoValue();
            if (!problem) problem = setMode(Options::Mode::check, argument);
        } else if (argument == "--update") {
            problem = takesNoValue();
            if (!problem) problem = setMode(Options::Mode::update, argument);
        } else if (argument == "--realtime") {
            problem = takesNoValue();
            if (!problem) problem = setMode(Options::Mode::realtime, argument);
        } else if (argument == "--icons") {
            problem = setMode(Options::Mode::icons, argument);
            if (!problem) {
                const auto directory = value();
                if (!directory || directory->empty()) {
                    problem = "--icons needs a directory";
                } else {
                    options.iconDirectory = *directory;
                }
            }
        } else if (argument == "--scale") {
            const auto text = value();
            int scale = 0;
            if (scaleGiven) {
                problem = "--scale given twice";
            } else if (!text) {
                problem = "--scale needs a number";
            } else {
                const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), scale);
                if (error != std::errc{} || end != text->data() + text->size() || scale < 1 ||
                    scale > kMaximumScale) {
                    problem = "--scale takes a whole number of pixels a point from 1 to " +
                              std::to_string(kMaximumScale) + ", not '" + *text + "'";
                }
            }
            scaleGiven = true;
            options.scale = scale;
        } else if (argument == "--defaults") {
            const auto path = value();
            if (options.defaultsFile) {
                problem = "--defaults given twice";
            } else if (!path || path->empty()) {
                problem = "--defaults needs a file";
            } else {
                options.defaultsFile = *path;
            }
        } else {
            problem = "unknown option '" + argument + "'";
        }
        if (problem) return *problem;
    }

    if (scaleGiven && options.mode != Options::Mode::icons) return std::string("--scale goes with --icons");
    switch (options.mode) {
        case Options::Mode::help:
            if (!options.files.empty()) return std::string("--help takes no files");
            break;
        case Options::Mode::icons:
            if (!options.files.empty()) return "--icons takes no scenario ('" + options.files[0] + "')";
            break;
        case Options::Mode::run:
        case Options::Mode::realtime:
            if (options.files.size() > 1) {
                return std::string("one scenario at a time (use --check to run several)");
            }
            break;
        case Options::Mode::check:
        case Options::Mode::update: {
            const char* name = options.mode == Options::Mode::check ? "--check" : "--update";
            if (options.files.empty()) return std::string(name) + " needs one or more scenario files";
            for (const std::string& file : options.files) {
                if (file == "-") return std::string(name) + " takes scenario files, not standard input";
            }
            break;
        }
    }
    return options;
}

}  // namespace simulator
