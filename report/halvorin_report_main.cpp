// halvorin-report: prints, on standard output, a scenario for halvorin-sim
// of what this Mac's registry holds of its HID devices that may be a mouse,
// and why Halvorin recognises each as a CadMouse or not.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "report/command_line.h"
#include "report/field_report.h"
#include "report/listening.h"
#include "report/report_build.h"

int main(int argc, char** argv) {
    using namespace halvorin::report;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::variant<Invocation, std::string> parsed = parseCommandLine(arguments);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "halvorin-report: %s\nTry 'halvorin-report --help'.\n", error->c_str());
        return 2;
    }
    const Invocation& invocation = std::get<Invocation>(parsed);
    if (invocation.help) {
        std::fputs(usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    ReportOptions options;
    options.madeBy = madeBy();
    if (invocation.listenSeconds) {
        std::fprintf(stderr,
                     "halvorin-report: listening for %g s: press the right button of each mouse you are asking "
                     "about\n",
                     *invocation.listenSeconds);
        options.listened = listenForRightButtonPresses(*invocation.listenSeconds);
    }
    const FieldReport report = makeFieldReport(options);
    for (const std::string& line : report.lines) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "halvorin-report: cannot write the report: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
