#include "tests/engine/engine_fixture.h"

#include "engine/event_tap.h"
#include "engine/process_state.h"
#include "platform/sim/control/appkit.h"
#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/object.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/process_start.h"
#include "simulator/machine/transcript_format.h"
#include "tests/engine/fake_classifier.h"

namespace halvorin::testing {

namespace {

// A fresh machine with a new engine process on it.
void startOver() {
    sim::bootMachine();
    simulator::machine::startEngineProcess();
    resetClassifier();
}

}  // namespace

void EngineTest::SetUp() {
    startOver();
    // The engine is only ever asked for a tap once the process is trusted:
    // an untrusted one gets no HID-level tap.
    sim::setTrusted(true);
}

void EngineTest::TearDown() {
    const sim::Ledger& ledger = sim::Ledger::instance();
    const std::size_t expected = halvorin::eventTap != nullptr ? 2 : 0;
    EXPECT_EQ(ledger.outstanding(), expected) << ledger.describe();
    if (halvorin::eventTap != nullptr) {
        EXPECT_EQ(ledger.outstanding(sim::Kind::tap), 1u) << ledger.describe();
        EXPECT_EQ(ledger.outstanding(sim::Kind::runLoopSource), 1u) << ledger.describe();
    }
    EXPECT_EQ(ledger.overReleased(), 0u);
    EXPECT_EQ(ledger.autoreleasedWithoutPool(), 0u);
    EXPECT_EQ(ledger.poolDepth(), 0u);
    EXPECT_EQ(sim::tapsReleasedWithoutInvalidation(), 0u);
    EXPECT_EQ(sim::Journal::instance().lostLogMessages(), 0u);

    // Removal gives everything up.
    halvorin::removeEventTap();
    EXPECT_EQ(ledger.outstanding(), 0u) << ledger.describe();
    startOver();
}

OwnedEvent EngineTest::deviceEvent(mac::CGEventType type, std::uint64_t sender, std::int64_t button,
                                   std::int64_t pid) {
    return OwnedEvent::adopt(sim::newDeviceEvent(type, sender, button, pid));
}

std::vector<sim::ApplicationEvent> EngineTest::applicationEvents() {
    std::vector<sim::ApplicationEvent> events;
    for (const sim::Observation& entry : sim::Journal::instance().entries()) {
        if (entry.what == sim::Observation::What::applicationEvent) {
            events.push_back(entry.event);
        }
    }
    return events;
}

std::vector<std::string> EngineTest::logMessages() {
    std::vector<std::string> messages;
    for (const sim::Observation& entry : sim::Journal::instance().entries()) {
        if (entry.what == sim::Observation::What::logMessage) {
            EXPECT_EQ(entry.category, "mapping");
            messages.push_back(entry.text);
        }
    }
    return messages;
}

std::string EngineTest::describe(const sim::ApplicationEvent& event) {
    // As the simulator prints it.
    return simulator::machine::applicationEventLine(event);
}

std::vector<std::string> EngineTest::transcript() {
    std::vector<std::string> lines;
    for (const sim::Observation& entry : sim::Journal::instance().entries()) {
        if (entry.what == sim::Observation::What::logMessage ||
            entry.what == sim::Observation::What::applicationEvent) {
            lines.push_back(simulator::machine::observationLine(entry));
        }
    }
    return lines;
}

}  // namespace halvorin::testing
