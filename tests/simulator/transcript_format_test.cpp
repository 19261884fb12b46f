#include "simulator/machine/transcript_format.h"

#include <gtest/gtest.h>

#include <variant>

#include "simulator/scenario/parser.h"
#include "simulator/scenario/reader.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::machine;
using namespace simulator::scenario;
namespace {

TEST(TranscriptFormat, WritesApplicationEvents) {
    sim::ApplicationEvent event;
    event.type = 25;
    event.button = 2;
    event.sender = 4294967552u;
    event.pid = 0;
    event.x = 100.5;
    event.y = -0.0;
    event.flags = 0x100000;
    EXPECT_EQ(applicationEventLine(event),
              "app: other-mouse-down button=2 sender=4294967552 pid=0 at=100.5,-0 flags=0x100000");
    event.type = 26;
    event.posted = true;
    event.flags = 0;
    EXPECT_EQ(applicationEventLine(event),
              "app: other-mouse-up button=2 sender=4294967552 pid=0 at=100.5,-0 flags=0x0 posted");
    event.type = 3;
    event.posted = false;
    event.button = -1;
    event.sender = 18446744073709551615u;
    event.pid = 4242;
    event.x = 0.1;
    event.y = 1e21;
    event.flags = 0xFFFFFFFFFFFFFFFF;
    EXPECT_EQ(applicationEventLine(event),
              "app: right-mouse-down button=-1 sender=18446744073709551615 pid=4242 at=0.1,1e+21 "
              "flags=0xffffffffffffffff");

    const struct {
        std::uint32_t type;
        const char* name;
    } names[] = {{3, "right-mouse-down"},  {4, "right-mouse-up"},      {7, "right-mouse-dragged"},
                 {25, "other-mouse-down"}, {26, "other-mouse-up"},     {27, "other-mouse-dragged"},
                 {1, "type-1"},            {0xFFFFFFFE, "type-4294967294"}};
    for (const auto& n : names) EXPECT_EQ(eventTypeName(n.type), n.name);
}

TEST(TranscriptFormat, WritesTheOtherObservations) {
    using What = sim::Observation::What;
    const struct {
        sim::Observation observation;
        const char* line;
    } cases[] = {
        {{What::logMessage, {}, "mapping", "Converted event 3 to 25, sender 7", 0},
         "log: mapping: Converted event 3 to 25, sender 7"},
        // A line stays one line whatever the text holds; backslashes stay.
        {{What::logMessage, {}, "mapping", "two\nlines\tand\x1b esc \\ kept", 0},
         "log: mapping: two\\nlines\\tand\\u{1B} esc \\ kept"},
        {{What::trustPrompt, {}, {}, {}, 0}, "prompt: accessibility"},
        {{What::urlOpened, {}, {}, "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", 0},
         "open-url: x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        {{What::defaultsWritten, {}, {}, "remappingDisabled=false", 0}, "defaults: remappingDisabled=false"},
        {{What::processExited, {}, {}, {}, 0}, "exit: 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(observationLine(c.observation), c.line);

    EXPECT_EQ(defaultLine("remappingDisabled", true), "defaults: remappingDisabled=true");
    EXPECT_EQ(defaultLine("odd key", false), "defaults: \"odd key\"=false");
    EXPECT_EQ(tapLine(sim::TapState::absent), "tap: absent");
    EXPECT_EQ(tapLine(sim::TapState::enabled), "tap: enabled");
    EXPECT_EQ(tapLine(sim::TapState::disabled), "tap: disabled");
    EXPECT_EQ(hiddenRowLine(5), "menu: row 5 is hidden");
}

sim::StatusSnapshot status(std::optional<std::string> tooltip, std::optional<std::string> label) {
    sim::StatusSnapshot snapshot;
    snapshot.hasToolTip = tooltip.has_value();
    snapshot.toolTip = tooltip.value_or("");
    snapshot.hasLabel = label.has_value();
    snapshot.label = label.value_or("");
    return snapshot;
}

sim::StatusSnapshot::Row row(std::string title, std::string key, bool hidden, bool separator = false) {
    sim::StatusSnapshot::Row row;
    row.separator = separator;
    row.title = std::move(title);
    row.keyEquivalent = std::move(key);
    row.hidden = hidden;
    return row;
}

TEST(TranscriptFormat, QuotesStatusAndMenuTextsWithTheScenarioEscapes) {
    const std::string tooltip = "Halvorin \u2014 Mouse event access unavailable";
    EXPECT_EQ(statusLine(status(tooltip, tooltip), IconShown::active),
              "status: icon=active tooltip=\"" + tooltip + "\" label=\"" + tooltip + "\"");
    EXPECT_EQ(statusLine(status(std::nullopt, std::string()), IconShown::none),
              "status: icon=none tooltip=none label=\"\"");
    EXPECT_EQ(statusLine(status(std::string("say \"hi\"\\\n\x7f\xc2\x85"), std::nullopt), IconShown::inactive),
              "status: icon=inactive tooltip=\"say \\\"hi\\\"\\\\\\n\\u{7F}\\u{85}\" label=none");
    // Ill-formed UTF-8 cannot be quoted as it is: it becomes U+FFFD.
    EXPECT_EQ(statusLine(status(std::string("a\xff"), std::nullopt), IconShown::none),
              "status: icon=none tooltip=\"a\uFFFD\" label=none");

    EXPECT_EQ(menuRowLine(2, row("CadMouse right-click \u2192 middle-click", "", false)),
              "menu: 2 \"CadMouse right-click \u2192 middle-click\"");
    EXPECT_EQ(menuRowLine(5, row("Open Accessibility Settings\u2026", "", true)),
              "menu: 5 \"Open Accessibility Settings\u2026\" hidden");
    EXPECT_EQ(menuRowLine(7, row("Quit Halvorin", "q", false)), "menu: 7 \"Quit Halvorin\" key=q");
    EXPECT_EQ(menuRowLine(7, row("Odd", ",", true)), "menu: 7 \"Odd\" key=\",\" hidden");
    EXPECT_EQ(menuRowLine(3, row("", "", false, true)), "menu: 3 separator");
    EXPECT_EQ(menuRowLine(6, row("", "", true, true)), "menu: 6 separator hidden");
}

// What the transcript quotes, a scenario reads back as the same text.
TEST(TranscriptFormat, QuotedTextReadsBackUnchanged) {
    const std::string texts[] = {"plain", "quote \" backslash \\ end", "tab\tnewline\n", "\x01\x1f\x7f",
                                 "\u2192\u2026\u2014", "\U0001F600", std::string("nul\0in", 6)};
    for (const std::string& text : texts) {
        const std::string line = menuRowLine(1, row(text, "", false));
        const std::string quotedPart = line.substr(std::string("menu: 1 ").size());
        auto read = readScenario("t", "device m P=" + quotedPart + "\n");
        ASSERT_TRUE(std::holds_alternative<Scenario>(read)) << std::get<Diagnostic>(read).text();
        const auto& device = std::get<PlugDevice>(std::get<Scenario>(read).commands[0].command);
        EXPECT_EQ(device.properties[0].value.text, text);
    }
}

}  // namespace
}  // namespace halvorin::testing
