#include <gtest/gtest.h>

#include "simulator/command_line.h"
#include "tests/simulator/app_fixture.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;
namespace {

class RunMode : public AppTest {};

TEST_F(RunMode, PrintsTheTranscriptAndIgnoresExpectedLines) {
    const std::string scenario = "device m sender=7 # a mouse\nlaunch\n  not checked here\nshow tap\n";
    const std::string transcript =
        "fake: device m sender=7\nfake: launch\nfake: show tap\ntap: absent\n";
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"-"}}) {
        const AppResult result = run(arguments, scenario);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, transcript);
        EXPECT_EQ(result.err, "");
    }
    write("s.scenario", scenario);
    const AppResult result = run({path("s.scenario")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, transcript);
}

TEST_F(RunMode, ASyntaxErrorAnywhereStopsTheRunBeforeItStarts) {
    const AppResult result = run({}, "launch\nshow tap\nshow everything\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "<stdin>:3: error: expected tap or defaults, not 'everything' (usage: show [tap|defaults])\n");
    EXPECT_EQ(platform_.machinesMade, 0);
}

TEST_F(RunMode, ARunTimeErrorStopsAtOnce) {
    write("s.scenario", "launch\nshow tap\ndown ghost\nshow tap\n");
    const AppResult result = run({path("s.scenario")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "fake: launch\nfake: show tap\ntap: absent\n");
    EXPECT_EQ(result.err, path("s.scenario") + ":3: error: no device is named ghost\n");
}

TEST_F(RunMode, AFileThatCannotBeReadIsAnError) {
    const AppResult result = run({path("missing.scenario")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "halvorin-sim: cannot read " + path("missing.scenario") + ": No such file or directory\n");
}

class DefaultsFile : public AppTest {};

// The file itself belongs to the simulated machine (its user-defaults
// store); the front end only hands every machine of the run the same path.
TEST_F(DefaultsFile, EveryMachineOfTheRunGetsTheFile) {
    const std::string file = path("defaults");
    write("a.scenario", "launch\n");
    write("b.scenario", "launch\n");
    EXPECT_EQ(run({"--defaults", file, "--check", path("a.scenario"), path("b.scenario")}).status, 1);
    EXPECT_EQ(run({"--defaults=" + file}, "show defaults\n").status, 0);
    EXPECT_EQ(run({}, "show defaults\n").status, 0);
    const std::vector<std::optional<std::string>> expected{file, file, file, std::nullopt};
    EXPECT_EQ(platform_.defaultsFiles, expected);
}

TEST_F(DefaultsFile, AFileTheRunCannotKeepItsDefaultsInIsRefusedBeforeAnythingRuns) {
    write("s.scenario", "launch\nmenu toggle\n");
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--defaults", path("")}, "--defaults " + path("") + ": not a regular file (a directory)"},
        {{"--check", "--defaults", path("none/d"), path("s.scenario")},
         "cannot write " + path("none/d") + ": the folder " + path("none") + " does not exist"},
        {{"--realtime", "--defaults", path("s.scenario/d")},
         "cannot write " + path("s.scenario/d") + ": " + path("s.scenario") + " is not a folder"},
    };
    for (const auto& c : cases) {
        const AppResult result = run(c.arguments, "launch\n");
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "halvorin-sim: " + c.error + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(platform_.machinesMade, 0);
}

TEST_F(DefaultsFile, WhatTheMachinesSayIsSaidOnceWithoutControlCharacters) {
    // As a damaged defaults file is, by every machine that reads it.
    platform_.notices = {"defaults file d: line 2: a key given twice (\"\\u{1B}[31m\")"};
    write("a.scenario", "launch\n");
    write("b.scenario", "launch\n");
    const AppResult result = run({"--update", path("a.scenario"), path("b.scenario")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "halvorin-sim: defaults file d: line 2: a key given twice (\"\\u{1B}[31m\")\n");
    EXPECT_EQ(platform_.machinesMade, 2);
}

class Icons : public AppTest {};

TEST_F(Icons, WritesBothIconsAtTheScale) {
    const AppResult result = run({"--icons", path("out/icons"), "--scale", "3"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read("out/icons/status-icon-inactive.png"), "PNG inactive 3");
    EXPECT_EQ(read("out/icons/status-icon-active.png"), "PNG active 3");
    EXPECT_EQ(run({"--icons=" + path("two")}).status, 0);
    EXPECT_EQ(read("two/status-icon-active.png"), "PNG active 2");
}

TEST_F(Icons, SaysWhyWhenTheyCannotBeMade) {
    platform_.failIcons = true;
    const AppResult result = run({"--icons", path("icons")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "halvorin-sim: cannot draw the inactive status icon: no drawing today\n");
    platform_.failIcons = false;
    write("file", "");
    EXPECT_EQ(run({"--icons", path("file")}).status, 2);
}

class CommandLine : public AppTest {};

TEST_F(CommandLine, RefusesWhatItCannotRun) {
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"a", "b"}, "one scenario at a time (use --check to run several)"},
        {{"--check"}, "--check needs one or more scenario files"},
        {{"--update", "-"}, "--update takes scenario files, not standard input"},
        {{"--check", "-"}, "--check takes scenario files, not standard input"},
        {{"--check", "a", "--update", "b"}, "only one of --check, --update, --realtime, --icons and --help may be given (--update)"},
        {{"--realtime", "a", "b"}, "one scenario at a time (use --check to run several)"},
        {{"--icons"}, "--icons needs a directory"},
        {{"--icons", "d", "a.scenario"}, "--icons takes no scenario ('a.scenario')"},
        {{"--scale", "2"}, "--scale goes with --icons"},
        {{"--icons", "d", "--scale", "0"}, "--scale takes a whole number of pixels a point from 1 to 64, not '0'"},
        {{"--icons", "d", "--scale", "65"}, "--scale takes a whole number of pixels a point from 1 to 64, not '65'"},
        {{"--icons", "d", "--scale", "2x"}, "--scale takes a whole number of pixels a point from 1 to 64, not '2x'"},
        {{"--icons", "d", "--scale"}, "--scale needs a number"},
        {{"--defaults"}, "--defaults needs a file"},
        {{"--defaults", "a", "--defaults", "b"}, "--defaults given twice"},
        {{"--check=yes", "a"}, "--check takes no value"},
        {{"--help", "a"}, "--help takes no files"},
    };
    for (const auto& c : cases) {
        const AppResult result = run(c.arguments);
        EXPECT_EQ(result.status, 2) << c.error;
        EXPECT_EQ(result.err, std::string("halvorin-sim: ") + c.error + "\nTry 'halvorin-sim --help'.\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(platform_.machinesMade, 0);
}

// An argument quoted in a usage error, a file's name in a scenario error or
// in --check's diff, a reason that names a path: no control character of
// theirs reaches the terminal raw.
TEST_F(CommandLine, WhatAnArgumentHoldsIsEscapedInEveryMessage) {
    const std::string esc = "\x1b[31m";
    const std::string shown = "\\u{1B}[31m";
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"--x" + esc}, "halvorin-sim: unknown option '--x" + shown + "'\nTry 'halvorin-sim --help'.\n"},
        {{"--icons", "d", "--scale", esc},
         "halvorin-sim: --scale takes a whole number of pixels a point from 1 to 64, not '" + shown +
             "'\nTry 'halvorin-sim --help'.\n"},
        {{"--icons", "d", "a" + esc}, "halvorin-sim: --icons takes no scenario ('a" + shown +
                                          "')\nTry 'halvorin-sim --help'.\n"},
        {{"--icons", path("file" + esc + "/d")},
         "halvorin-sim: cannot make the directory " + path("file" + shown + "/d") + ": Not a directory\n"},
        {{path("bad" + esc)}, path("bad" + shown) + ":1: error: unknown command 'lunch'\n"},
        {{"--check", path("none" + esc)},
         "halvorin-sim: cannot read " + path("none" + shown) + ": No such file or directory\n"},
    };
    write("file" + esc, "");
    write("bad" + esc, "lunch\n");
    for (const auto& c : cases) {
        const AppResult result = run(c.arguments);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, c.err);
    }
    write("diff" + esc, "launch\n");
    const AppResult diff = run({"--check", path("diff" + esc)});
    EXPECT_EQ(diff.status, 1);
    EXPECT_TRUE(diff.out.starts_with("--- " + path("diff" + shown) + " (expected)\n+++ " + path("diff" + shown) +
                                     " (actual)\n"))
        << diff.out;
}

TEST_F(CommandLine, HelpAndTheEndOfOptions) {
    const AppResult help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: halvorin-sim"));
    EXPECT_EQ(run({"-h"}).status, 0);
    // After --, a name that looks like an option is a file.
    const auto parsed = parseCommandLine({"--defaults", "d", "--", "--odd"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).files, std::vector<std::string>{"--odd"});
    EXPECT_EQ(std::get<Options>(parsed).defaultsFile, "d");
}

}  // namespace
}  // namespace halvorin::testing
