// The simulated unified log: what a message reads as in the journal must be
// what printf would have written at the time of the call, cut to the room
// of a slot, under its category.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/unified_log.h"
#include "platform/sim/control/journal.h"
#include "tests/support/machine_fixture.h"

namespace halvorin::testing {
namespace {

using UnifiedLog = MachineTest;

mac::os_log_t mapping() { return mac::os_log_create("org.halvorin.test", "mapping"); }

// The text of the last message in the journal.
std::string lastMessage() {
    const auto& entries = sim::Journal::instance().entries();
    return entries.empty() ? std::string("(no message)") : entries.back().text;
}

// What the journal holds after logging `format` with these arguments.
template <class... Arguments>
std::string logged(const char* format, Arguments... arguments) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    mac::os_log_info(mapping(), format, arguments...);
#pragma GCC diagnostic pop
    return lastMessage();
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
#define EXPECT_AS_PRINTF(...) EXPECT_EQ(logged(__VA_ARGS__), printed(__VA_ARGS__))

TEST_F(UnifiedLog, MessagesReadAsPrintfWouldHaveWrittenThem) {
    EXPECT_AS_PRINTF("Converted event %u to %u, sender %llu", 3u, 25u, 4294968320ull);
    EXPECT_AS_PRINTF("CadMouse remapping active");
    EXPECT_AS_PRINTF("%d %i %ld %lld %hd %hhd", -1, 2, -3L, -4LL, 5, 6);
    EXPECT_AS_PRINTF("%x %X %o %lx %zu %jd", 255u, 255u, 8u, 0xdeadbeefUL, std::size_t{42}, std::intmax_t{-7});
    EXPECT_AS_PRINTF("%5.2f|%-8.3e|%g|%a", 3.14159, -0.000123, 1e20, 1.5);
    EXPECT_AS_PRINTF("[%s] [%10s] [%-4.2s] [%c]", "mapping", "right", "abc", 'z');
    EXPECT_AS_PRINTF("%*d|%-*.*f|%.*s", 6, 42, 9, 2, 2.5, 3, "truncated");
    EXPECT_AS_PRINTF("100%% of %u%%", 7u);
    EXPECT_AS_PRINTF("%llu %d %s %u", 18446744073709551615ull, -2147483647 - 1, "", 4294967295u);
    EXPECT_AS_PRINTF("%Lf", 1.0L);
    EXPECT_AS_PRINTF("%d %d %d %d %d %d %d %d %d", 1, 2, 3, 4, 5, 6, 7, 8, 9);
}

TEST_F(UnifiedLog, StringsAreCopiedAtTheCall) {
    char buffer[] = "before";
    mac::os_log_info(mapping(), "device %s", buffer);
    buffer[0] = 'X';
    EXPECT_EQ(lastMessage(), "device before");
}

TEST_F(UnifiedLog, MessageBeyondItsSlotIsCutNotOverrun) {
    const std::string longText(3 * sim::Journal::kLongestMessage, 'a');
    mac::os_log_info(mapping(), "%s|%s|%s", longText.c_str(), "b", "c");
    EXPECT_EQ(lastMessage(), std::string(sim::Journal::kLongestMessage, 'a'));
}

TEST_F(UnifiedLog, JournalKeepsEachMessageUnderItsCategory) {
    sim::Journal& journal = sim::Journal::instance();
    mac::os_log_info(mapping(), "Converted event %u to %u, sender %llu", 4u, 26u, 77ull);
    const std::string longText(400, 'x');
    mac::os_log_info(mapping(), "%s", longText.c_str());
    ASSERT_EQ(journal.entries().size(), 2u);
    EXPECT_EQ(journal.entries()[0].category, "mapping");
    EXPECT_EQ(journal.entries()[0].text, "Converted event 4 to 26, sender 77");
    // Cut to what a slot holds.
    EXPECT_LT(journal.entries()[1].text.size(), 240u);
    EXPECT_EQ(journal.entries()[1].text, std::string(journal.entries()[1].text.size(), 'x'));
}

}  // namespace
}  // namespace halvorin::testing
