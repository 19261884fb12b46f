// The end of the process: the termination sequence, and the signals that
// request it.
#include <csignal>

#include "agent/agent_main.h"
#include "engine/process_state.h"
#include "platform/sim/control/run_loop.h"
#include "tests/agent/agent_fixture.h"

namespace halvorin::testing {
namespace {

class Termination : public AgentTest {};

TEST_F(Termination, StopsTheTimerRemovesTheTapThenReleasesOnce) {
    const std::uint64_t mouse = plugCadMouse();
    sim::setTrusted(true);
    launch();
    watchReleases();
    press(mouse);
    clearJournal();

    EXPECT_TRUE(choose(7));

    EXPECT_EQ(journal(), (std::vector<std::string>{postedRelease(), "exit: 0"}));
    ASSERT_EQ(releasesSeen().size(), 1u);
    EXPECT_EQ(releasesSeen()[0].tap, "absent");
    EXPECT_EQ(releasesSeen()[0].timers, 0u);
    EXPECT_EQ(heldSender, 0u);
    EXPECT_EQ(eventTap, nullptr);
}

TEST_F(Termination, WithNothingHeldOnlyTheTimerStops) {
    launch();  // untrusted: no tap
    clearJournal();
    EXPECT_TRUE(choose(7));
    EXPECT_EQ(journal(), std::vector<std::string>{"exit: 0"});
    EXPECT_EQ(sim::RunLoop::main().timerCount(), 0u);
    EXPECT_EQ(tap(), "absent");
}

TEST_F(Termination, WithATapButNothingHeldNothingIsPosted) {
    sim::setTrusted(true);
    launch();
    clearJournal();
    EXPECT_TRUE(choose(7));
    EXPECT_EQ(journal(), std::vector<std::string>{"exit: 0"});
    EXPECT_EQ(tap(), "absent");
}

// Runs the real entry point; `during` is the world's first step once the
// agent runs, after which time passes a second at a time.
class Signals : public AgentTest {
protected:
    struct Outcome {
        bool exited = false;
        std::vector<std::string> beforeTick;  // journal right after `during`
        std::int32_t flagAfterSignals = -1;
        int ticks = 0;
    };
    Outcome runMain(const std::function<void()>& during) {
        Outcome outcome;
        int step = 0;
        sim::setMainLoopDriver([&] {
            if (step++ == 0) {
                clearJournal();
                during();
                outcome.beforeTick = journal();
                outcome.flagAfterSignals = terminationRequested.load();
                return true;
            }
            if (outcome.ticks == 5) {
                return false;
            }
            ++outcome.ticks;
            sim::RunLoop::main().advance(1.0);
            return true;
        });
        try {
            halvorin::main();
            ADD_FAILURE() << "main returned";
        } catch (const sim::ProcessExit& exit) {
            EXPECT_EQ(exit.status, 0);
            outcome.exited = true;
        } catch (const sim::MachineStopped&) {
        }
        return outcome;
    }
};

struct SignalCase {
    const char* name;
    std::vector<int> signals;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class RequestedBy : public Signals, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(RequestedBy, OnlySetsTheFlagAndQuitsAtTheNextTick) {
    const std::uint64_t mouse = plugCadMouse();
    sim::setTrusted(true);
    const Outcome outcome = runMain([&] {
        press(mouse);
        for (int signal : GetParam().signals) {
            ASSERT_EQ(std::raise(signal), 0);
        }
    });
    EXPECT_EQ(outcome.flagAfterSignals, 1);
    // The handler did nothing else: the press went through, and the
    // button is still held until the termination sequence.
    const std::vector<std::string> pressed = {
        "log: mapping: Converted event 3 to 25, sender " + std::to_string(mouse),
        deviceEventLine("other-mouse-down", 2, mouse)};
    EXPECT_EQ(outcome.beforeTick, pressed);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.ticks, 1);
    // Several signals act as one: one release, one exit.
    std::vector<std::string> ended = pressed;
    ended.insert(ended.end(), {postedRelease(), "exit: 0"});
    EXPECT_EQ(journal(), ended);
}

INSTANTIATE_TEST_SUITE_P(
    TermAndInt, RequestedBy,
    ::testing::Values(SignalCase{"term", {SIGTERM}}, SignalCase{"int", {SIGINT}},
                      SignalCase{"several", {SIGTERM, SIGINT, SIGTERM, SIGINT}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(Signals, OtherSignalsKeepTheirActions) {
    // Compared with what they were before the entry point ran, since the
    // test runner may have set some of them itself.
    const int others[] = {SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGCHLD, SIGCONT, SIGTSTP, SIGWINCH};
    std::vector<struct sigaction> before(std::size(others));
    for (std::size_t i = 0; i < std::size(others); ++i) {
        ASSERT_EQ(::sigaction(others[i], nullptr, &before[i]), 0);
    }
    runMain([&] {
        for (std::size_t i = 0; i < std::size(others); ++i) {
            SCOPED_TRACE(others[i]);
            struct sigaction now {};
            ASSERT_EQ(::sigaction(others[i], nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, before[i].sa_handler);
        }
        for (int signal : {SIGTERM, SIGINT}) {
            struct sigaction now {};
            ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
            EXPECT_EQ(now.sa_handler, &handleTerminationSignal);
        }
    });
}

TEST_F(Signals, WithoutASignalTheAgentKeepsRunning) {
    const Outcome outcome = runMain([] {});
    EXPECT_FALSE(outcome.exited);
    EXPECT_EQ(outcome.ticks, 5);
    EXPECT_EQ(journal("exit"), std::vector<std::string>{});
}

}  // namespace
}  // namespace halvorin::testing
