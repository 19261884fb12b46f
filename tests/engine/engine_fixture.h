// A fresh simulated process for every engine test, and what the tests read
// back from the machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/quartz_event_services.h"
#include "platform/core_foundation.h"
#include "platform/sim/control/journal.h"

namespace halvorin::testing {

using OwnedEvent = mac::Strong<mac::CGEventRef>;

// Two CadMice and a plain mouse, by sender ID.
inline constexpr std::uint64_t kCadMouseA = 0x1000000A1;
inline constexpr std::uint64_t kCadMouseB = 0x1000000B2;
inline constexpr std::uint64_t kOtherMouse = 0x1000000C3;

class EngineTest : public ::testing::Test {
protected:
    // Process start: no tap, nobody holding, empty journal, no faults,
    // informational logging on, the "mapping" log handle in place.
    void SetUp() override;
    // Checks that the scenario left nothing behind but the installed tap
    // and its source, then ends the process.
    void TearDown() override;

    // A right-button event as a device delivers it, owned by the test.
    static OwnedEvent deviceEvent(mac::CGEventType type, std::uint64_t sender, std::int64_t button = 1,
                                  std::int64_t pid = 0);

    // What reached the applications, and the "mapping" messages, in order.
    static std::vector<sim::ApplicationEvent> applicationEvents();
    static std::vector<std::string> logMessages();
    // The log messages and the events, as the simulator's transcript writes
    // them: "log: mapping: TEXT" and
    // "app: TYPE button=N sender=ID pid=P at=X,Y flags=0xHEX [posted]".
    static std::vector<std::string> transcript();
    static std::string describe(const sim::ApplicationEvent& event);
};

}  // namespace halvorin::testing
