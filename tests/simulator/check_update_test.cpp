#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "simulator/scenario/lexer.h"
#include "simulator/scenario/unified_diff.h"
#include "tests/simulator/app_fixture.h"

namespace halvorin::testing {

using namespace simulator;
using namespace simulator::scenario;
namespace {

class CheckMode : public AppTest {};

TEST_F(CheckMode, PassesAMatchingScenarioAndDiffsAWrongOne) {
    write("good.scenario", "launch\n  fake: launch\nshow tap\n  fake: show tap\n  tap: absent\n");
    write("bad.scenario",
          "# greet\n"
          "launch\n"
          "  fake: lunch\n"
          "show tap\n"
          "  tap: absent\n");
    const AppResult result = run({"--check", path("good.scenario"), path("bad.scenario")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    const std::string bad = path("bad.scenario");
    EXPECT_EQ(result.out,
              "--- " + bad + " (expected)\n"
              "+++ " + bad + " (actual)\n"
              "@@ -1,5 +1,6 @@\n"
              " # greet\n"
              " launch\n"
              "-  fake: lunch\n"
              "+  fake: launch\n"
              " show tap\n"
              "+  fake: show tap\n"
              "   tap: absent\n"
              "1 passed, 1 failed\n");
    // --check never writes.
    EXPECT_EQ(read("bad.scenario"), "# greet\nlaunch\n  fake: lunch\nshow tap\n  tap: absent\n");
}

// A string or a comment may hold a control character beyond ASCII's, and the
// diff shows it escaped; a tab as it is.
TEST_F(CheckMode, TheDiffShowsNoControlCharacterRaw) {
    write("s.scenario", "device m P=\"\xc2\x9b\" # \xc2\x85\tnext\nlaunch\n");
    const AppResult result = run({"--check", path("s.scenario")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("\n device m P=\"\\u{9B}\" # \\u{85}\tnext\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("\xc2\x9b"), std::string::npos);
    EXPECT_EQ(result.out.find("\xc2\x85"), std::string::npos);
}

TEST_F(CheckMode, HunksNameTheScenariosLines) {
    std::string scenario;
    for (int i = 0; i < 10; ++i) scenario += "show tap\n  fake: show tap\n  tap: absent\n";
    scenario += "trust on\n";  // line 31, its output missing
    scenario.replace(scenario.find("tap: absent"), 11, "tap: enabled");  // line 3
    write("s.scenario", scenario);
    const AppResult result = run({"--check", path("s.scenario")});
    EXPECT_EQ(result.status, 1);
    const std::string name = path("s.scenario");
    EXPECT_EQ(result.out,
              "--- " + name + " (expected)\n"
              "+++ " + name + " (actual)\n"
              "@@ -1,6 +1,6 @@\n"
              " show tap\n"
              "   fake: show tap\n"
              "-  tap: enabled\n"
              "+  tap: absent\n"
              " show tap\n"
              "   fake: show tap\n"
              "   tap: absent\n"
              "@@ -29,3 +29,4 @@\n"
              "   fake: show tap\n"
              "   tap: absent\n"
              " trust on\n"
              "+  fake: trust on\n"
              "0 passed, 1 failed\n");
}

// Lines past the end of what a command printed count as much as the lines
// before it: one too many, or one too few, at the very end of the file too.
TEST_F(CheckMode, AnExtraOrAMissingLastLineIsAMismatch) {
    const struct {
        const char* scenario;
        const char* hunk;
    } cases[] = {
        {"launch\n  fake: launch\n  fake: more\n", "@@ -1,3 +1,2 @@\n launch\n   fake: launch\n-  fake: more\n"},
        {"launch\n  fake: launch\n  fake: more", "@@ -1,3 +1,2 @@\n launch\n   fake: launch\n-  fake: more\n"},
        {"show tap\n  fake: show tap\n", "@@ -1,2 +1,3 @@\n show tap\n   fake: show tap\n+  tap: absent\n"},
        {"launch\n  fake: launch\n  stray\ntrust on\n  fake: trust on\n",
         "@@ -1,5 +1,4 @@\n launch\n   fake: launch\n-  stray\n trust on\n   fake: trust on\n"},
        {"show tap\n  fake: show tap\nlaunch\n  fake: launch\n",
         "@@ -1,4 +1,5 @@\n show tap\n   fake: show tap\n+  tap: absent\n launch\n   fake: launch\n"},
    };
    for (const auto& c : cases) {
        write("s.scenario", c.scenario);
        const AppResult result = run({"--check", path("s.scenario")});
        EXPECT_EQ(result.status, 1) << c.scenario;
        const std::string name = path("s.scenario");
        EXPECT_EQ(result.out, "--- " + name + " (expected)\n+++ " + name + " (actual)\n" + c.hunk + "0 passed, 1 failed\n")
            << c.scenario;
    }
}

TEST_F(CheckMode, OutputUnderTheWrongCommandIsAMismatch) {
    // The same lines, but the launch's line written under the next command.
    write("s.scenario", "launch\nshow tap\n  fake: launch\n  fake: show tap\n  tap: absent\n");
    const AppResult result = run({"--check", path("s.scenario")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("@@ -1,5 +1,5 @@\n launch\n+  fake: launch\n show tap\n-  fake: launch\n"),
              std::string::npos)
        << result.out;
}

TEST_F(CheckMode, AScenarioErrorCountsAsFailedAndExitsTwo) {
    write("good.scenario", "launch\n  fake: launch\n");
    write("syntax.scenario", "launch\n  fake: launch\nlunch\n");
    write("runtime.scenario", "quit\n");
    const AppResult result = run({"--check", path("syntax.scenario"), path("good.scenario"),
                                  path("runtime.scenario"), path("none.scenario")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "1 passed, 3 failed\n");
    EXPECT_EQ(result.err, path("syntax.scenario") + ":3: error: unknown command 'lunch'\n" +
                              path("runtime.scenario") + ":1: error: no agent is running (launch it first)\n" +
                              "halvorin-sim: cannot read " + path("none.scenario") + ": No such file or directory\n");
}

TEST_F(CheckMode, AllPassing) {
    write("a.scenario", "trust on\n  fake: trust on\n");
    const AppResult result = run({"--check", path("a.scenario"), path("a.scenario")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "2 passed, 0 failed\n");
}

class UpdateMode : public AppTest {};

TEST_F(UpdateMode, RewritesOnlyTheExpectedLines) {
    // Comments between expected lines, stale lines, a command without any,
    // blank lines with spaces, and a comment right after the command.
    const std::string original =
        "# header comment\n"
        "\n"
        "launch   # trailing comment\n"
        "  stale one\n"
        "# kept in between\n"
        "  stale two\n"
        "   \t \n"
        "show tap\n"
        "# the tap reads:\n"
        "  tap: enabled\n"
        "trust on";  // no final line end
    write("s.scenario", original);
    const AppResult result = run({"--update", path("s.scenario")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string updated =
        "# header comment\n"
        "\n"
        "launch   # trailing comment\n"
        "  fake: launch\n"
        "# kept in between\n"
        "   \t \n"
        "show tap\n"
        "# the tap reads:\n"
        "  fake: show tap\n"
        "  tap: absent\n"
        "trust on\n"
        "  fake: trust on";
    EXPECT_EQ(read("s.scenario"), updated);

    // Idempotent, and what it wrote passes --check.
    EXPECT_EQ(run({"--update", path("s.scenario")}).status, 0);
    EXPECT_EQ(read("s.scenario"), updated);
    EXPECT_EQ(run({"--check", path("s.scenario")}).out, "1 passed, 0 failed\n");
}

// A file that is up to date is not written at all: not replaced by a copy
// of itself (a new file, as its inode shows), and so not refused where its
// folder could not take a new file.
TEST_F(UpdateMode, LeavesAnUpToDateFileUntouched) {
    const std::string scenario = "launch\n  fake: launch\n# a note\nshow tap\n  fake: show tap\n  tap: absent\n";
    std::filesystem::create_directory(path("up"));
    write("up/s.scenario", scenario);
    struct stat before {};
    ASSERT_EQ(::stat(path("up/s.scenario").c_str(), &before), 0);
    const auto written = std::filesystem::last_write_time(path("up/s.scenario"));
    ASSERT_EQ(::chmod(path("up").c_str(), 0555), 0);
    const AppResult result = run({"--update", path("up/s.scenario")});
    ::chmod(path("up").c_str(), 0755);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    struct stat after {};
    ASSERT_EQ(::stat(path("up/s.scenario").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(std::filesystem::last_write_time(path("up/s.scenario")), written);
    EXPECT_EQ(read("up/s.scenario"), scenario);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("up")), std::filesystem::directory_iterator()), 1);
}

// Comments among a command's expected lines stay where they are while the
// lines match: a file that --check passes is not written at all, and in one
// that is rewritten, only the commands that differ get new lines.
TEST_F(UpdateMode, KeepsCommentsAmongLinesThatMatch) {
    const std::string passing = "show tap\n  fake: show tap\n# the state\n  tap: absent\nlaunch\n  fake: launch\n";
    write("pass.scenario", passing);
    EXPECT_EQ(run({"--check", path("pass.scenario")}).status, 0);
    struct stat before {};
    ASSERT_EQ(::stat(path("pass.scenario").c_str(), &before), 0);
    EXPECT_EQ(run({"--update", path("pass.scenario")}).status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(path("pass.scenario").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read("pass.scenario"), passing);

    write("stale.scenario", "show tap\n  fake: show tap\n# the state\n  tap: absent\nlaunch\n  fake: lunch\n# end\n");
    EXPECT_EQ(run({"--update", path("stale.scenario")}).status, 0);
    EXPECT_EQ(read("stale.scenario"),
              "show tap\n  fake: show tap\n# the state\n  tap: absent\nlaunch\n  fake: launch\n# end\n");
}

TEST_F(UpdateMode, KeepsCrLfLineEnds) {
    write("s.scenario", "launch\r\n  old\r\n# note\r\nshow tap\r\n");
    EXPECT_EQ(run({"--update", path("s.scenario")}).status, 0);
    EXPECT_EQ(read("s.scenario"), "launch\r\n  fake: launch\r\n# note\r\nshow tap\r\n  fake: show tap\r\n  tap: absent\r\n");
}

TEST_F(UpdateMode, LeavesAFileWithAnErrorUntouched) {
    const std::string broken = "launch\n  old\nlaunch\n";
    write("broken.scenario", broken);
    write("fine.scenario", "trust on\n");
    const AppResult result = run({"--update", path("broken.scenario"), path("fine.scenario")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, path("broken.scenario") + ":3: error: the agent is already running\n");
    EXPECT_EQ(read("broken.scenario"), broken);
    EXPECT_EQ(read("fine.scenario"), "trust on\n  fake: trust on\n");
}

// A transcript line that the reader would refuse as an expected line is
// never recorded: the file would then pass no mode, --update included.
TEST_F(UpdateMode, RecordsNoLineTheReaderWouldRefuse) {
    // Within a scenario line's length; its echo, after "  fake: ", is not.
    const std::string name(kMaximumLineLength - 40, 'n');
    const std::string scenario = "trust on\n  fake: trust on\ndevice m P=\"" + name + "\"\n";
    write("long.scenario", scenario);
    write("fine.scenario", "trust on\n");
    const AppResult result = run({"--update", path("long.scenario"), path("fine.scenario")});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, path("long.scenario") +
                              ":3: error: line 1 of this command's transcript cannot be written as an expected line "
                              "(line is longer than 1048576 bytes), so the file is left as it is\n");
    // Compared without printing a mebibyte when it fails.
    EXPECT_TRUE(read("long.scenario") == scenario) << "the file was rewritten";
    EXPECT_EQ(read("fine.scenario"), "trust on\n  fake: trust on\n");
    EXPECT_EQ(run({"--check", path("long.scenario")}).status, 1);
}

TEST(UnifiedDiff, CountsEmptySidesTheWayPatchReadsThem) {
    const std::vector<std::string> before{"a", "b"};
    const std::vector<std::string> after{"a", "b", "c"};
    EXPECT_EQ(unifiedDiff("x", "y", diffLines(before, after)), "--- x\n+++ y\n@@ -1,2 +1,3 @@\n a\n b\n+c\n");
    EXPECT_EQ(unifiedDiff("x", "y", diffLines({}, {"new"})), "--- x\n+++ y\n@@ -0,0 +1 @@\n+new\n");
    EXPECT_EQ(unifiedDiff("x", "y", diffLines({"old"}, {})), "--- x\n+++ y\n@@ -1 +0,0 @@\n-old\n");
    EXPECT_EQ(unifiedDiff("x", "y", diffLines(before, before)), "");
    // Changes share a hunk while no more than twice the context lies
    // between them.
    using Op = DiffLine::Op;
    const std::vector<DiffLine> near{{Op::removed, "a"}, {Op::same, "1"}, {Op::same, "2"}, {Op::removed, "b"}};
    EXPECT_EQ(unifiedDiff("x", "y", near, 1), "--- x\n+++ y\n@@ -1,4 +1,2 @@\n-a\n 1\n 2\n-b\n");
    const std::vector<DiffLine> apart{{Op::removed, "a"}, {Op::same, "1"}, {Op::same, "2"}, {Op::same, "3"},
                                      {Op::added, "b"}, {Op::same, "4"}, {Op::same, "5"}};
    EXPECT_EQ(unifiedDiff("x", "y", apart, 1),
              "--- x\n+++ y\n@@ -1,2 +1 @@\n-a\n 1\n@@ -4,2 +3,3 @@\n 3\n+b\n 4\n");
    // The common part is kept whole, not only a common prefix and suffix.
    EXPECT_EQ(unifiedDiff("x", "y", diffLines({"1", "2", "3", "4"}, {"0", "2", "4", "5"})),
              "--- x\n+++ y\n@@ -1,4 +1,4 @@\n-1\n+0\n 2\n-3\n 4\n+5\n");
}

}  // namespace
}  // namespace halvorin::testing
