// One reconciliation tick (checkStatus:) of a launched agent whose tap runs,
// as the one-second timer makes it: with no button held, and with a CadMouse
// holding the converted button, which costs a classifier lookup per tick.
#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>

#include "agent/agent_main.h"
#include "agent/app_delegate.h"
#include "agent/status_icon.h"
#include "bench/bench_counters.h"
#include "bench/simulated_desk.h"
#include "engine/process_state.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/process_start.h"
#include "tests/support/allocation_counter.h"

namespace bench {
namespace {

// A trusted agent with remapping on, launched as the entry point launches
// it; the launch's own reconciliation installs the tap and caches the icon.
class LaunchedAgent {
public:
    LaunchedAgent() : senders_(setUpDesk()) {
        simulator::machine::startAgentProcess();
        sim::setTrusted(true);
        delegate_ = halvorin::launch();
        // The main loop's start, without the loop: with no driver on the
        // machine, `run` stops once the launch sequence has run.
        sim::setMainLoopDriver({});
        try {
            mac::run(mac::NSApp());
        } catch (const sim::MachineStopped&) {
        }
    }
    ~LaunchedAgent() {
        delegate_.reset();
        sim::bootMachine();
        simulator::machine::startAgentProcess();
        // The launch put the agent's termination handlers in place; the
        // benchmark program's own come back.
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
    LaunchedAgent(const LaunchedAgent&) = delete;
    LaunchedAgent& operator=(const LaunchedAgent&) = delete;

    bool tapRuns() const { return sim::tapState() == sim::TapState::enabled; }
    // One tick, inside the pool that a turn of the run loop gives it.
    void tick() {
        mac::AutoreleasePool pool;
        delegate_->checkStatus(nullptr);
    }
    const DeskSenders& senders() const { return senders_; }

private:
    DeskSenders senders_;
    std::unique_ptr<halvorin::AppDelegate> delegate_;
};

void reconciliationTick(benchmark::State& state, bool held) {
    LaunchedAgent agent;
    if (!agent.tapRuns()) {
        state.SkipWithError("the launched agent has no running tap");
        return;
    }
    halvorin::heldSender = held ? agent.senders().cadMouse : 0;
    for (int warmUp = 0; warmUp < 16; ++warmUp) {
        agent.tick();
    }
    // A held button from a CadMouse that is still plugged in stays held.
    if (halvorin::heldSender != (held ? agent.senders().cadMouse : 0)) {
        state.SkipWithError("the tick released the button");
        return;
    }

    const std::size_t allocationsBefore = halvorin::testing::allocationsSoFar();
    for (auto _ : state) {
        agent.tick();
    }
    reportAllocations(state, halvorin::testing::allocationsSoFar() - allocationsBefore);
}

// The one platform call of a tick that makes a new object: the tooltip, the
// prefix joined to the state text. Its allocations are the tick's floor.
void tooltipConcatenation(benchmark::State& state) {
    const mac::NSStringRef prefix = mac::constantString("Halvorin \u2014 ");
    const mac::NSStringRef stateText = mac::constantString("Enabled");
    const std::size_t allocationsBefore = halvorin::testing::allocationsSoFar();
    for (auto _ : state) {
        mac::AutoreleasePool pool;
        benchmark::DoNotOptimize(mac::stringByAppendingString(prefix, stateText));
    }
    reportAllocations(state, halvorin::testing::allocationsSoFar() - allocationsBefore);
}
BENCHMARK(tooltipConcatenation)->Name("checkStatus/floor-stringByAppendingString");

BENCHMARK_CAPTURE(reconciliationTick, nothingHeld, false)->Name("checkStatus/nothing-held");
BENCHMARK_CAPTURE(reconciliationTick, held, true)->Name("checkStatus/held");

}  // namespace
}  // namespace bench
