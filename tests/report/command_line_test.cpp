#include "report/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace halvorin::testing {
namespace {

TEST(ReportCommandLine, ReadsWhatItTakesAndSaysWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        bool help;
        std::optional<double> listen;
        const char* error;  // null: none
    };
    const Case cases[] = {
        {{}, false, std::nullopt, nullptr},
        {{"--help"}, true, std::nullopt, nullptr},
        {{"-h"}, true, std::nullopt, nullptr},
        {{"--listen", "10"}, false, 10.0, nullptr},
        {{"--listen=2.5"}, false, 2.5, nullptr},
        {{"--listen", "600"}, false, 600.0, nullptr},
        {{"--listen"}, false, std::nullopt, "--listen needs a number of seconds"},
        {{"--listen", "0"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not '0'"},
        {{"--listen", "601"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not '601'"},
        {{"--listen", "-5"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not '-5'"},
        {{"--listen", "1e2"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not '1e2'"},
        {{"--listen", "nan"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not 'nan'"},
        {{"--listen", "1..2"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not '1..2'"},
        {{"--listen=", "5"}, false, std::nullopt, "--listen takes seconds, more than 0 and at most 600, not ''"},
        {{"--listen", "5", "--listen", "6"}, false, std::nullopt, "--listen given twice"},
        {{"--verbose"}, false, std::nullopt, "unknown argument '--verbose'"},
        {{"report.scn"}, false, std::nullopt, "unknown argument 'report.scn'"},
        {{"\x1b[31m"}, false, std::nullopt, "unknown argument '\\x1B[31m'"},
    };
    for (const Case& row : cases) {
        std::string shown;
        for (const std::string& argument : row.arguments) shown += argument + " ";
        SCOPED_TRACE(shown);
        const auto parsed = report::parseCommandLine(row.arguments);
        if (row.error != nullptr) {
            ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
            EXPECT_EQ(std::get<std::string>(parsed), row.error);
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<report::Invocation>(parsed)) << std::get<std::string>(parsed);
        EXPECT_EQ(std::get<report::Invocation>(parsed).help, row.help);
        EXPECT_EQ(std::get<report::Invocation>(parsed).listenSeconds, row.listen);
    }
}

}  // namespace
}  // namespace halvorin::testing
