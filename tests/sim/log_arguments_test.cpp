// Log messages are kept as their arguments and formatted when read: what is
// read must be what printf would have written at the time of the call.
#include "platform/sim/log_arguments.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/unified_log.h"
#include "platform/sim/journal.h"

namespace halvorin::testing {
namespace {

std::string captured(const char* format, ...) {
    sim::LogArguments arguments;
    va_list list;
    va_start(list, format);
    sim::captureLogArguments(format, list, arguments);
    va_end(list);
    return sim::formatLogMessage(format, arguments);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
std::string printed(const char* format, ...) {
    char text[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    return text;
}
#pragma GCC diagnostic pop

// Each format is given twice so that its arguments keep their types.
#define EXPECT_AS_PRINTF(...) EXPECT_EQ(captured(__VA_ARGS__), printed(__VA_ARGS__))

TEST(LogArguments, ReadsAsPrintfWouldHaveWritten) {
    EXPECT_AS_PRINTF("Converted event %u to %u, sender %llu", 3u, 25u, 4294968320ull);
    EXPECT_AS_PRINTF("CadMouse remapping active");
    EXPECT_AS_PRINTF("%d %i %ld %lld %hd %hhd", -1, 2, -3L, -4LL, 5, 6);
    EXPECT_AS_PRINTF("%x %X %o %lx %zu %jd", 255u, 255u, 8u, 0xdeadbeefUL, std::size_t{42}, std::intmax_t{-7});
    EXPECT_AS_PRINTF("%5.2f|%-8.3e|%g|%a", 3.14159, -0.000123, 1e20, 1.5);
    EXPECT_AS_PRINTF("[%s] [%10s] [%-4.2s] [%c]", "mapping", "right", "abc", 'z');
    EXPECT_AS_PRINTF("%*d|%-*.*f|%.*s", 6, 42, 9, 2, 2.5, 3, "truncated");
    EXPECT_AS_PRINTF("100%% of %u%%", 7u);
    EXPECT_AS_PRINTF("%llu %d %s %u", 18446744073709551615ull, -2147483647 - 1, "", 4294967295u);
}

TEST(LogArguments, StringsAreCopiedAtTheCall) {
    char buffer[] = "before";
    sim::LogArguments arguments;
    auto capture = [&](const char* format, ...) {
        va_list list;
        va_start(list, format);
        sim::captureLogArguments(format, list, arguments);
        va_end(list);
    };
    capture("device %s", buffer);
    buffer[0] = 'X';
    EXPECT_EQ(sim::formatLogMessage("device %s", arguments), "device before");
}

TEST(LogArguments, TextBeyondItsRoomIsCutNotOverrun) {
    const std::string longText(3 * sim::LogArguments::kStringBytes, 'a');
    const std::string message = captured("%s|%s|%s", longText.c_str(), "b", "c");
    // The first string fills the room; what follows reads empty.
    EXPECT_EQ(message, std::string(sim::LogArguments::kStringBytes - 1, 'a') + "||");
}

TEST(LogArguments, WhatIsNotModelledReadsAsTheFormat) {
    EXPECT_EQ(captured("%Lf", 1.0L), "%Lf");
    EXPECT_EQ(captured("%d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9), "%d %d %d %d %d %d %d %d %d");
    EXPECT_EQ(captured("cut short %"), "cut short %");
}

TEST(LogArguments, JournalFormatsWhenRead) {
    sim::Journal& journal = sim::Journal::instance();
    journal.clear();
    const mac::os_log_t log = mac::os_log_create("org.halvorin.test", "mapping");
    mac::os_log_info(log, "Converted event %u to %u, sender %llu", 4u, 26u, 77ull);
    const std::string longText(400, 'x');
    mac::os_log_info(log, "%s", longText.c_str());
    ASSERT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(journal.entries()[0].category, "mapping");
    EXPECT_EQ(journal.entries()[0].text, "Converted event 4 to 26, sender 77");
    // Cut to what a slot holds, as before.
    EXPECT_LT(journal.entries()[1].text.size(), 240u);
    EXPECT_EQ(journal.entries()[1].text, std::string(journal.entries()[1].text.size(), 'x'));
    journal.clear();
}

}  // namespace
}  // namespace halvorin::testing
