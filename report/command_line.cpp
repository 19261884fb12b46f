#include "report/command_line.h"

#include <cstdlib>

namespace halvorin::report {

namespace {

// Seconds as digits with at most one point, more than 0 and at most
// kLongestListen; anything else is refused rather than read as something
// it does not say.
std::optional<double> seconds(const std::string& text) {
    bool digit = false;
    int points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.') {
            ++points;
        } else {
            return std::nullopt;
        }
    }
    if (!digit || points > 1) {
        return std::nullopt;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    if (!(value > 0.0 && value <= kLongestListen)) {
        return std::nullopt;
    }
    return value;
}

// Printable ASCII, so that an argument cannot reach the terminal as a
// control sequence.
std::string shown(const std::string& argument) {
    std::string out;
    for (unsigned char c : argument) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

std::variant<Invocation, std::string> parseCommandLine(const std::vector<std::string>& arguments) {
    Invocation invocation;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            invocation.help = true;
            continue;
        }
        std::optional<std::string> value;
        if (argument == "--listen") {
            if (at + 1 == arguments.size()) {
                return std::string("--listen needs a number of seconds");
            }
            value = arguments[++at];
        } else if (argument.starts_with("--listen=")) {
            value = argument.substr(9);
        } else {
            return "unknown argument '" + shown(argument) + "'";
        }
        if (invocation.listenSeconds) {
            return std::string("--listen given twice");
        }
        invocation.listenSeconds = seconds(*value);
        if (!invocation.listenSeconds) {
            return "--listen takes seconds, more than 0 and at most 600, not '" + shown(*value) + "'";
        }
    }
    return invocation;
}

std::string usageText() {
    return "Usage: halvorin-report [--listen SECONDS]\n"
           "\n"
           "Prints a scenario for halvorin-sim of this Mac's HID devices that may be a mouse:\n"
           "for each, whether Halvorin recognises it as a CadMouse and, if not, why; the\n"
           "five properties Halvorin reads, as they are; and where its events come from.\n"
           "It asks for no permission and changes nothing. Save it and attach it to a report:\n"
           "\n"
           "  halvorin-report > halvorin-report.scn\n"
           "\n"
           "  --listen SECONDS  also listen that long (at most 600 s) for presses of a right\n"
           "                    button, and say which device each came from. macOS may ask to\n"
           "                    allow the terminal Input Monitoring; without it the report says\n"
           "                    so and is otherwise the same.\n"
           "  --help, -h        print this and exit\n";
}

}  // namespace halvorin::report
