#include "simulator/scenario/reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>

#include "simulator/scenario/parser.h"
#include "simulator/scenario/printer.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;
namespace {


// The one command of a one-line scenario, written back by the printer, which
// leaves out exactly the defaults, so that a default read wrong shows; or
// the diagnostic if the line does not read.
std::string readOneLine(const std::string& line) {
    auto read = readScenario("t.scenario", line + "\n");
    if (auto* diagnostic = std::get_if<Diagnostic>(&read)) return diagnostic->text();
    const Scenario& scenario = std::get<Scenario>(read);
    if (scenario.commands.size() != 1) return "commands: " + std::to_string(scenario.commands.size());
    return commandText(scenario.commands[0].command);
}

std::string errorOf(const std::string& text) {
    auto read = readScenario("t.scenario", text);
    if (auto* diagnostic = std::get_if<Diagnostic>(&read)) return diagnostic->text();
    return "(no error)";
}

struct GoodLine {
    const char* line;
    const char* command;
};

TEST(ScenarioReader, ReadsEveryCommandWithItsDefaults) {
    const GoodLine cases[] = {
        {"device m", "device m"},
        {"device m sender=7", "device m sender=7"},
        {"device m sender=0x10 depth=0", "device m sender=16 depth=0"},
        {"device m depth=none", "device m depth=none"},
        {"device m depth=64", "device m depth=64"},
        {"device m depth=2", "device m"},
        {"device cad.mouse_2-b Manufacturer=\"3Dconnexion\" PrimaryUsagePage=1 PrimaryUsage=0x2",
         "device cad.mouse_2-b Manufacturer=\"3Dconnexion\" PrimaryUsagePage=1 PrimaryUsage=2"},
        // Options and properties in any order; a quoted key is always a property.
        {"device m Transport=\"USB\" sender=5 \"sender\"=1 depth=3",
         "device m sender=5 depth=3 Transport=\"USB\" \"sender\"=1"},
        {"device m \"Product ID\"=-3 Ratio=1.5 Neg=-0.25 Two=2.0 Built=true Old=false Blob=data:00fFA0 Empty=data:",
         "device m \"Product ID\"=-3 Ratio=1.5 Neg=-0.25 Two=2.0 Built=true Old=false Blob=data:00ffa0 Empty=data:"},
        {"device m Big=18446744073709551615 Low=-9223372036854775808 Zero=-0",
         "device m Big=18446744073709551615 Low=-9223372036854775808 Zero=0"},
        {"unplug m", "unplug m"},
        {"trust on", "trust on"},
        {"trust off", "trust off"},
        {"post-access on", "post-access on"},
        {"post-access off", "post-access off"},
        {"post-access follows-trust", "post-access follows-trust"},
        {"defaults remappingDisabled=true", "defaults remappingDisabled=true"},
        {"defaults remappingDisabled=false", "defaults remappingDisabled=false"},
        {"defaults \"odd key\"=absent", "defaults \"odd key\"=absent"},
        {"cursor 0 0", "cursor 0 0"},
        {"cursor -12.5 300.25 flags=0x100000", "cursor -12.5 300.25 flags=0x100000"},
        {"cursor 1 2 flags=0", "cursor 1 2"},
        {"cursor 0x10 -0.0", "cursor 16 -0"},
        {"fail tap-create on", "fail tap-create on"},
        {"fail current-event off", "fail current-event off"},
        {"fail mouse-event on", "fail mouse-event on"},
        {"log info off", "log info off"},
        {"launch", "launch"},
        {"signal TERM", "signal TERM"},
        {"signal INT", "signal INT"},
        {"wait 1", "wait 1"},
        {"wait 0.5", "wait 0.5"},
        {"wait 0", "wait 0"},
        {"wait 1000000", "wait 1000000"},
        // The clock's grain is a nanosecond.
        {"wait 0.0000000004", "wait 0"},
        {"wait 0.0000000006", "wait 0.000000001"},
        {"wait 999999.999999999", "wait 999999.999999999"},
        {"menu open", "menu open"},
        {"menu close", "menu close"},
        {"menu 1", "menu 1"},
        {"menu 7", "menu 7"},
        // Which rows there are, and which are separators, the menu tells
        // when one is chosen.
        {"menu 3", "menu 3"},
        {"menu 0x8", "menu 8"},
        {"menu state", "menu state"},
        {"menu description", "menu description"},
        {"menu toggle", "menu toggle"},
        {"menu settings", "menu settings"},
        {"menu quit", "menu quit"},
        {"quit", "menu quit"},
        {"down m", "down m"},
        {"down m button=1 pid=0", "down m"},
        {"drag m button=2 pid=77", "drag m button=2 pid=77"},
        {"up sender=0x100000123 pid=-1", "up sender=4294967587 pid=-1"},
        {"down pid=5 sender=0", "down sender=0 pid=5"},
        {"tap-timeout", "tap-timeout"},
        {"tap-user-input", "tap-user-input"},
        {"show", "show"},
        {"show tap", "show tap"},
        {"show defaults", "show defaults"},
        {"report", "report"},
        // Comments, tabs between arguments, a comment glued to a word.
        {"trust on   # the process is trusted", "trust on"},
        {"cursor\t3\t4", "cursor 3 4"},
        {"launch#now", "launch"},
    };
    for (const GoodLine& c : cases) {
        EXPECT_EQ(readOneLine(c.line), c.command) << "line: " << c.line;
    }
}

struct BadLine {
    const char* text;
    const char* error;
};

TEST(ScenarioReader, RefusesBadLinesSayingWhereAndWhat) {
    const BadLine cases[] = {
        {"lunch\n", "t.scenario:1: error: unknown command 'lunch'"},
        {"launch\nLaunch\n", "t.scenario:2: error: unknown command 'Launch'"},
        {"\"launch\"\n", "t.scenario:1: error: expected a command, not \"launch\""},
        {"launch now\n", "t.scenario:1: error: unexpected 'now' (usage: launch)"},
        {"  app: right-mouse-down\nlaunch\n", "t.scenario:1: error: expected transcript line before any command"},
        {"# intro\n\n  exit: 0\n", "t.scenario:3: error: expected transcript line before any command"},
        {" launch\n",
         "t.scenario:1: error: a command cannot be indented; an expected transcript line begins with exactly two "
         "spaces"},
        {"\tlaunch\n",
         "t.scenario:1: error: a command cannot be indented; an expected transcript line begins with exactly two "
         "spaces"},
        {"device\n", "t.scenario:1: error: missing the device's name (usage: device NAME [sender=ID] "
                     "[depth=D|none] [KEY=VALUE ...])"},
        {"device 1m\n", "t.scenario:1: error: expected the device's name (a letter or '_', then letters, digits, "
                        "'_', '.' or '-'), not '1m' (usage: device NAME [sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"device m USB\n", "t.scenario:1: error: unexpected 'USB'; device properties are KEY=VALUE (usage: device "
                           "NAME [sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"device m Transport=USB\n",
         "t.scenario:1: error: expected a value (a \"string\", a number, true, false or data:HEX), not 'USB'"},
        {"device m sender=0\n", "t.scenario:1: error: sender=0 is no device's ID: 0 means no sender (usage: "
                                "device NAME [sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"device m sender=18446744073709551616\n",
         "t.scenario:1: error: sender 18446744073709551616 is out of range (at most 18446744073709551615)"},
        {"device m sender=0x10000000000000000\n",
         "t.scenario:1: error: sender 0x10000000000000000 is out of range (at most 18446744073709551615)"},
        {"device m sender=-1\n", "t.scenario:1: error: sender cannot be negative (-1)"},
        {"device m sender=1.5\n", "t.scenario:1: error: sender must be an integer, not 1.5"},
        {"device m sender=\"7\"\n", "t.scenario:1: error: sender must be a number, not \"7\""},
        {"device m sender=1 sender=2\n", "t.scenario:1: error: sender= given twice (usage: device NAME "
                                         "[sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"device m depth=65\n", "t.scenario:1: error: depth=65 is too deep (at most 64) (usage: device NAME "
                                "[sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"device m depth=all\n", "t.scenario:1: error: depth must be a number, not 'all'"},
        {"device m A=1 A=2\n", "t.scenario:1: error: property 'A' given twice (usage: device NAME [sender=ID] "
                               "[depth=D|none] [KEY=VALUE ...])"},
        {"device m Big=18446744073709551616\n",
         "t.scenario:1: error: integer 18446744073709551616 is out of range (at most 18446744073709551615)"},
        {"device m Low=-9223372036854775809\n",
         "t.scenario:1: error: integer -9223372036854775809 is out of range (at least -9223372036854775808)"},
        {"device m Neg=-0x5\n",
         "t.scenario:1: error: expected a value (a \"string\", a number, true, false or data:HEX), not '-0x5'"},
        {"device m Half=.5\n",
         "t.scenario:1: error: expected a value (a \"string\", a number, true, false or data:HEX), not '.5'"},
        {"device m Half=5.\n",
         "t.scenario:1: error: expected a value (a \"string\", a number, true, false or data:HEX), not '5.'"},
        {"device m Blob=data:abc\n", "t.scenario:1: error: data:abc has an odd number of hexadecimal digits"},
        {"device m Blob=data:zz\n", "t.scenario:1: error: data:zz holds 'z', which is not a hexadecimal digit"},
        {"device m Key=\n", "t.scenario:1: error: missing value after 'Key'="},
        {"device m Key= 1\n", "t.scenario:1: error: missing value after 'Key'="},
        {"device m =1\n", "t.scenario:1: error: '=' without a key before it"},
        {"device m A=1=2\n", "t.scenario:1: error: unexpected '=' after 'A'='1'"},
        {"device m A==1\n", "t.scenario:1: error: unexpected '=' after 'A'="},
        {"device m A=\"x\"y\n", "t.scenario:1: error: expected a space after \"x\""},
        {"device m A=x\"y\"\n", "t.scenario:1: error: expected a space after 'x'"},
        {"device m \"\"=1\n", "t.scenario:1: error: bad property key \"\" (a bare word, or a quoted string for any "
                              "other key) (usage: device NAME [sender=ID] [depth=D|none] [KEY=VALUE ...])"},
        {"unplug\n", "t.scenario:1: error: missing the device's name (usage: unplug NAME)"},
        {"trust yes\n", "t.scenario:1: error: expected on or off, not 'yes' (usage: trust on|off)"},
        {"post-access\n", "t.scenario:1: error: missing on, off or follows-trust "
                          "(usage: post-access on|off|follows-trust)"},
        {"post-access trust\n", "t.scenario:1: error: expected on, off or follows-trust, not 'trust' "
                                "(usage: post-access on|off|follows-trust)"},
        {"post-access on off\n", "t.scenario:1: error: unexpected 'off' (usage: post-access on|off|follows-trust)"},
        {"defaults remappingDisabled\n", "t.scenario:1: error: expected KEY=true|false|absent, not "
                                         "'remappingDisabled' (usage: defaults KEY=true|false|absent)"},
        {"defaults remappingDisabled=1\n", "t.scenario:1: error: a default is true, false or absent, not '1' "
                                           "(usage: defaults KEY=true|false|absent)"},
        // Keys the store keeps as lines of a file.
        {"defaults \"a=b\"=true\n", "t.scenario:1: error: the key \"a=b\" cannot be stored: the key holds \"=\" "
                                     "(usage: defaults KEY=true|false|absent)"},
        {"defaults \"a\\nb\"=absent\n", "t.scenario:1: error: the key \"a\\nb\" cannot be stored: the key holds "
                                         "a line feed (usage: defaults KEY=true|false|absent)"},
        {"defaults \"\\u{D}\"=false\n", "t.scenario:1: error: the key \"\\u{D}\" cannot be stored: the key holds "
                                         "a carriage return (usage: defaults KEY=true|false|absent)"},
        {"defaults a=true b=false\n", "t.scenario:1: error: unexpected 'b'='false' (usage: defaults "
                                      "KEY=true|false|absent)"},
        {"cursor 1\n", "t.scenario:1: error: missing Y (usage: cursor X Y [flags=HEX])"},
        {"cursor x 1\n", "t.scenario:1: error: X must be a number, not 'x'"},
        {"cursor 1 2 flags=100000\n", "t.scenario:1: error: flags are written in hexadecimal, as in "
                                      "flags=0x100000, not flags=100000 (usage: cursor X Y [flags=HEX])"},
        {"cursor 1 2 mods=0x1\n", "t.scenario:1: error: unexpected 'mods'='0x1' (usage: cursor X Y [flags=HEX])"},
        {"fail tap on\n", "t.scenario:1: error: expected tap-create, current-event or mouse-event, not 'tap' "
                          "(usage: fail tap-create|current-event|mouse-event on|off)"},
        {"log debug on\n", "t.scenario:1: error: expected info, not 'debug' (usage: log info on|off)"},
        {"signal HUP\n", "t.scenario:1: error: expected TERM or INT, not 'HUP' (usage: signal TERM|INT)"},
        {"wait\n", "t.scenario:1: error: missing SECONDS (usage: wait SECONDS)"},
        {"wait -1\n", "t.scenario:1: error: cannot wait a negative time (-1) (usage: wait SECONDS)"},
        {"wait 1s\n", "t.scenario:1: error: SECONDS must be a number, not '1s'"},
        {"wait 1000000.000001\n", "t.scenario:1: error: cannot wait more than 1000000 seconds at once, not "
                                  "1000000.000001 (usage: wait SECONDS)"},
        {"wait 0xF4241\n", "t.scenario:1: error: cannot wait more than 1000000 seconds at once, not 0xF4241 "
                           "(usage: wait SECONDS)"},
        {"menu 0\n", "t.scenario:1: error: there is no row 0; the rows are counted from 1 (usage: menu "
                     "open|close|ROW)"},
        {"menu 99999999999999999999\n",
         "t.scenario:1: error: row 99999999999999999999 is out of range (at most 18446744073709551615)"},
        {"menu -1\n", "t.scenario:1: error: expected open, close, a row number or state, description, toggle, "
                      "settings, quit, not '-1' (usage: menu open|close|ROW)"},
        {"menu exit\n", "t.scenario:1: error: expected open, close, a row number or state, description, toggle, "
                        "settings, quit, not 'exit' (usage: menu open|close|ROW)"},
        {"menu\n", "t.scenario:1: error: missing open, close or a row (usage: menu open|close|ROW)"},
        {"down\n", "t.scenario:1: error: missing the device: its name or sender=ID (usage: down NAME|sender=ID "
                   "[button=N] [pid=P])"},
        {"up m sender=3\n", "t.scenario:1: error: give either a device's name or sender=, once (usage: up "
                            "NAME|sender=ID [button=N] [pid=P])"},
        {"drag m button=1.5\n", "t.scenario:1: error: button must be an integer, not 1.5"},
        {"drag m pid=9223372036854775808\n",
         "t.scenario:1: error: pid 9223372036854775808 is out of range (-9223372036854775808 to "
         "9223372036854775807)"},
        {"down m clicks=2\n", "t.scenario:1: error: unexpected 'clicks'='2' (usage: down NAME|sender=ID "
                              "[button=N] [pid=P])"},
        {"show menu\n", "t.scenario:1: error: expected tap or defaults, not 'menu' (usage: show [tap|defaults])"},
        {"tap-timeout 1\n", "t.scenario:1: error: unexpected '1' (usage: tap-timeout)"},
        {"report --listen 5\n", "t.scenario:1: error: unexpected '--listen' (usage: report)"},
    };
    for (const BadLine& c : cases) {
        EXPECT_EQ(errorOf(c.text), c.error) << "text: " << c.text;
    }
}

TEST(ScenarioReader, DecodesStringEscapes) {
    const GoodLine cases[] = {
        {R"(device m P="a\"b\\c")", "device m P=\"a\\\"b\\\\c\""},
        {R"(device m P="tab\there\nnext")", "device m P=\"tab\\there\\nnext\""},
        {R"(device m P="\u{2192}\u{1F600}\u{41}")", "device m P=\"\u2192\U0001F600A\""},
        {R"(device m P="\u{10FFFF}")", "device m P=\"\U0010FFFF\""},
        {R"(device m P="\u{0}")", "device m P=\"\\u{0}\""},
        {R"(device m P="# not a comment" # a comment)", "device m P=\"# not a comment\""},
        {"device m P=\"caf\u00e9 \u2014 ok\"", "device m P=\"caf\u00e9 \u2014 ok\""},
        {R"(device m P="")", "device m P=\"\""},
    };
    for (const GoodLine& c : cases) {
        EXPECT_EQ(readOneLine(c.line), c.command) << "line: " << c.line;
    }

    const BadLine bad[] = {
        {R"(device m P="open)", "t.scenario:1: error: unterminated string"},
        {R"(device m P="ends in \)", "t.scenario:1: error: unterminated string"},
        {R"(device m P="\q")", "t.scenario:1: error: unknown escape '\\q' (the escapes are \\\" \\\\ \\t \\n \\u{HEX})"},
        {R"(device m P="\r")", "t.scenario:1: error: unknown escape '\\r' (the escapes are \\\" \\\\ \\t \\n \\u{HEX})"},
        {R"(device m P="\u0041")", "t.scenario:1: error: \\u must be followed by {HEX}, as in \\u{2192}"},
        {R"(device m P="\u{}")", "t.scenario:1: error: \\u{} holds no hexadecimal digits"},
        {R"(device m P="\u{41")", "t.scenario:1: error: \\u{ must be closed by } after its hexadecimal digits"},
        {R"(device m P="\u{g}")", "t.scenario:1: error: \\u{ must be closed by } after its hexadecimal digits"},
        {R"(device m P="\u{D800}")", "t.scenario:1: error: \\u{D800} is a surrogate, not a character"},
        {R"(device m P="\u{dfff}")", "t.scenario:1: error: \\u{dfff} is a surrogate, not a character"},
        {R"(device m P="\u{110000}")", "t.scenario:1: error: \\u{110000} is beyond U+10FFFF"},
        {R"(device m P="\u{0000041}")", "t.scenario:1: error: \\u{0000041} has more than 6 hexadecimal digits"},
        {"device m P=\"raw\ttab\"", "t.scenario:1: error: control character U+0009 in a string; write it as an "
                                    "escape (\\t, \\n or \\u{HEX})"},
    };
    for (const BadLine& c : bad) {
        EXPECT_EQ(errorOf(std::string(c.text) + "\n"), c.error) << "text: " << c.text;
    }
}

TEST(ScenarioReader, ConvertsNumbersToTheNearestDouble) {
    // X and Y are rounded to the nearest double, however many digits they have.
    EXPECT_EQ(readOneLine("cursor 0.1 0.30000000000000004"), "cursor 0.1 0.30000000000000004");
    EXPECT_EQ(readOneLine("cursor 9007199254740993 -1.0"), "cursor 9007199254740992 -1");
    EXPECT_EQ(readOneLine("cursor 18446744073709551615 0xFFFFFFFFFFFFFFFF"),
              "cursor 18446744073709552000 18446744073709552000");
    EXPECT_EQ(readOneLine("cursor 0 0 flags=0xFFFFFFFFFFFFFFFF"), "cursor 0 0 flags=0xffffffffffffffff");
    EXPECT_EQ(readOneLine("cursor " + std::string(400, '9') + " 0"),
              "t.scenario:1: error: X " + std::string(400, '9') + " is out of range for a double");
    // Too small for anything of it to be left is out of range too; a
    // subnormal only loses precision.
    const std::string vanishing = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(readOneLine("cursor 0 " + vanishing),
              "t.scenario:1: error: Y " + vanishing + " is out of range for a double");
    EXPECT_EQ(readOneLine("cursor 0." + std::string(323, '0') + "5 0.0"), "cursor 0." + std::string(323, '0') + "5 0");
}

TEST(ScenarioReader, AttachesExpectedLinesToTheCommandAboveThem) {
    const std::string text =
        "# a scenario\n"
        "launch\n"
        "  log: mapping: one\n"
        "# between\n"
        "\n"
        "  exit:  two  spaces kept \n"
        "show tap\n"
        "   # three spaces: an expected line, not a comment\n";
    auto read = readScenario("t.scenario", text);
    ASSERT_TRUE(std::holds_alternative<Scenario>(read)) << std::get<Diagnostic>(read).text();
    const Scenario& scenario = std::get<Scenario>(read);
    ASSERT_EQ(scenario.commands.size(), 2u);
    EXPECT_EQ(scenario.commands[0].line, 2u);
    EXPECT_EQ(scenario.commands[0].expected, (std::vector<std::string>{"log: mapping: one", "exit:  two  spaces kept "}));
    EXPECT_EQ(scenario.commands[0].expectedLines, (std::vector<std::size_t>{3, 6}));
    EXPECT_EQ(scenario.commands[1].expected,
              (std::vector<std::string>{" # three spaces: an expected line, not a comment"}));
    ASSERT_EQ(scenario.lines.size(), 8u);
    EXPECT_EQ(scenario.lines[3].kind, LineKind::comment);
    EXPECT_EQ(scenario.lines[4].kind, LineKind::blank);
}

TEST(ScenarioReader, TakesCrLfLineEndsAndRefusesOtherCarriageReturns) {
    auto read = readScenario("t.scenario", "launch\r\n  exit: 0\r\nshow tap");
    ASSERT_TRUE(std::holds_alternative<Scenario>(read));
    const Scenario& scenario = std::get<Scenario>(read);
    ASSERT_EQ(scenario.commands.size(), 2u);
    EXPECT_EQ(scenario.commands[0].expected, std::vector<std::string>{"exit: 0"});
    EXPECT_EQ(scenario.lines[0].ending, "\r\n");
    EXPECT_EQ(scenario.lines[2].ending, "");

    EXPECT_EQ(errorOf("launch\rshow\n"),
              "t.scenario:1: error: carriage return at column 7 (only a line end may be CR LF)");
    EXPECT_EQ(errorOf("launch\r\r\n"),
              "t.scenario:1: error: carriage return at column 7 (only a line end may be CR LF)");
}

TEST(ScenarioReader, RefusesBytesNoScenarioHolds) {
    EXPECT_EQ(errorOf(std::string("launch\n# nul \0 here\n", 20)), "t.scenario:2: error: NUL byte at column 7");
    EXPECT_EQ(errorOf("launch\n  app: \xff\n"), "t.scenario:2: error: not UTF-8: byte 0xFF at column 8");
    EXPECT_EQ(errorOf("device m P=\"\xed\xa0\x80\"\n"), "t.scenario:1: error: not UTF-8: byte 0xED at column 13");
    EXPECT_EQ(errorOf("device m P=\"\xc3\"\n"), "t.scenario:1: error: not UTF-8: byte 0xC3 at column 13");
    EXPECT_EQ(errorOf("trust\x01 on\n"), "t.scenario:1: error: unexpected control character U+0001");
    EXPECT_EQ(errorOf("launch\n" + std::string(kMaximumLineLength + 1, 'x') + "\n"),
              "t.scenario:2: error: line is longer than 1048576 bytes");
    // A long line under the limit reads like any other.
    EXPECT_EQ(errorOf("device m P=\"" + std::string(kMaximumLineLength - 20, 'x') + "\"\n"), "(no error)");
    // A byte-order mark at the start is not part of the first command.
    EXPECT_EQ(errorOf("\xEF\xBB\xBFlaunch\n"), "(no error)");
}

// Outside a string, a tab is the one control character a line may hold:
// in a comment, and in an expected line, as between words.
TEST(ScenarioReader, ACommentOrAnExpectedLineHoldsNoControlCharacterButTheTab) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"launch\n# a \x1b[31m comment\n", "t.scenario:2: error: control character U+001B in a comment"},
        {"launch\n \t# \x07\n", "t.scenario:2: error: control character U+0007 in a comment"},
        {"launch # \x7f\n", "t.scenario:1: error: control character U+007F in a comment"},
        {"launch#\x01\n", "t.scenario:1: error: control character U+0001 in a comment"},
        {"device m P=\"#\" # \x1b\n", "t.scenario:1: error: control character U+001B in a comment"},
        {"launch\n  exit: \x1b[0m\n",
         "t.scenario:2: error: control character U+001B in an expected transcript line (a transcript writes it "
         "escaped)"},
        {"launch\n\t# a\ttab\n  exit:\t0 # \x1b\n",
         "t.scenario:3: error: control character U+001B in an expected transcript line (a transcript writes it "
         "escaped)"},
        {"launch # a\ttab, and \xc2\x85 beyond ASCII\n  a\ttab\n# \t\n", "(no error)"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << "text: " << c.text;
}

// A file's name, as the command line gave it, may hold anything.
TEST(ScenarioReader, AFileNameInADiagnosticIsEscaped) {
    const auto read = readScenario("bad\x1b[31m\n.scn", "lunch\n");
    ASSERT_TRUE(std::holds_alternative<Diagnostic>(read));
    EXPECT_EQ(std::get<Diagnostic>(read).text(), "bad\\u{1B}[31m\\n.scn:1: error: unknown command 'lunch'");
}

// A message quotes words as written; it still prints as one line of
// well-formed UTF-8, whatever the word holds.
TEST(ScenarioReader, QuotesWordsInErrorsAsWholePrintableCharacters) {
    // Not one byte of the character: the whole of it.
    EXPECT_EQ(errorOf("device m K=data:05\xc3\xa9\n"),
              "t.scenario:1: error: data:05\xc3\xa9 holds '\xc3\xa9', which is not a hexadecimal digit");
    EXPECT_EQ(errorOf("device m K=data:\xe2\x86\x92" "0\n"),
              "t.scenario:1: error: data:\xe2\x86\x92" "0 holds '\xe2\x86\x92', which is not a hexadecimal digit");
    // C1 controls are no ASCII controls, so words may hold them; the
    // message escapes them.
    EXPECT_EQ(errorOf("launch\n\xc2\x85x\n"), "t.scenario:2: error: unknown command '\\u{85}x'");
    EXPECT_EQ(errorOf("device m K=data:\xc2\x9b\n"),
              "t.scenario:1: error: data:\\u{9B} holds '\\u{9B}', which is not a hexadecimal digit");
    IncrementalReader reader("t.scenario");
    EXPECT_EQ(reader.feed("\xc2\x85").error->text(), "t.scenario:1: error: unknown command '\\u{85}'");
}

TEST(ScenarioReader, IncrementalReaderNumbersLinesAndKeepsTheRules) {
    IncrementalReader reader(kStandardInputName);
    EXPECT_EQ(reader.feed("  exit: 0").error->text(), "<stdin>:1: error: expected transcript line before any command");
    EXPECT_FALSE(reader.feed("# comment\r").error);
    const auto launch = reader.feed("launch\r");
    ASSERT_TRUE(launch.command);
    EXPECT_EQ(launch.command->line, 3u);
    EXPECT_FALSE(reader.feed("  exit: 0").error);
    EXPECT_EQ(reader.feed("lunch").error->text(), "<stdin>:5: error: unknown command 'lunch'");
}

TEST(ScenarioReader, IncrementalReaderTakesACarriageReturnAtTheEndOnlyBeforeALineEnd) {
    // As readScenario does: a last line without its line end keeps it.
    IncrementalReader reader("t.scenario");
    EXPECT_TRUE(reader.feed("launch\r", true).command);
    EXPECT_EQ(reader.feed("launch\r", false).error->text(),
              "t.scenario:2: error: carriage return at column 7 (only a line end may be CR LF)");
}

TEST(LineSplitter, CutsPiecesIntoLinesAsTheWholeReaderDoes) {
    LineSplitter splitter;
    std::vector<std::pair<std::string, bool>> lines;
    for (const std::string piece : {"lau", "nch\r\nsh", "ow tap\n", "\n", "# no end\r"}) {
        splitter.append(piece);
        while (auto line = splitter.next()) lines.emplace_back(line->text, line->ended);
    }
    while (auto line = splitter.rest()) lines.emplace_back(line->text, line->ended);
    const std::vector<std::pair<std::string, bool>> expected{
        {"launch\r", true}, {"show tap", true}, {"", true}, {"# no end\r", false}};
    EXPECT_EQ(lines, expected);
}

TEST(LineSplitter, HandsOverALineTooLongAsSoonAsItIsTooLong) {
    LineSplitter splitter;
    // Up to the longest line and its CR LF, it waits for the line's end.
    splitter.append(std::string(kMaximumLineLength + 1, 'x'));
    EXPECT_FALSE(splitter.next());
    splitter.append("xx");
    const auto cut = splitter.next();
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->text.size(), kMaximumLineLength + 2);
    EXPECT_FALSE(cut->ended);
    IncrementalReader reader("t.scenario");
    EXPECT_EQ(reader.feed(cut->text, cut->ended).error->text(), "t.scenario:1: error: line is longer than 1048576 bytes");
}

// Whatever the bytes, the reader answers with a scenario or a diagnostic.
TEST(ScenarioReader, SurvivesRandomBytes) {
    std::mt19937 random(20240517);
    const std::string alphabet[] = {"device", "m", " ", "  ", "\t", "=", "\"", "\\", "\\u{", "}", "#", "\n",
                                    "\r", "\r\n", "0x", "-", ".", "1", "9", "data:", "sender", "depth",
                                    "none", "launch", "menu", "cursor", "\xff", "\xc3", "\xa9", std::string(1, '\0'),
                                    "\xe2\x86\x92", "true", "up", "wait", "ffffffffffffffffffff"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int pieces = static_cast<int>(random() % 40);
        for (int i = 0; i < pieces; ++i) {
            if (random() % 4 == 0) {
                text += static_cast<char>(random() % 256);
            } else {
                text += alphabet[random() % std::size(alphabet)];
            }
        }
        auto read = readScenario("fuzz", text);
        if (auto* diagnostic = std::get_if<Diagnostic>(&read)) {
            EXPECT_FALSE(diagnostic->message.empty());
            EXPECT_GE(diagnostic->line, 1u);
        }
        IncrementalReader reader("fuzz");
        reader.feed(text);
    }
}

}  // namespace
}  // namespace halvorin::testing
