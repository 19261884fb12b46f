// The tap callback sits in the system's input path: a held button's drags
// and its release must not touch the heap, logging included.
#include <gtest/gtest.h>

#include "engine/event_tap.h"
#include "engine/process_state.h"
#include "engine/remap_filter.h"
#include "platform/sim/control/log.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/fake_classifier.h"
#include "tests/support/allocation_counter.h"

namespace halvorin::testing {
namespace {

using CallbackAllocationTest = EngineTest;

TEST_F(CallbackAllocationTest, HeldDragAndReleaseAllocateNothing) {
    setCadMice({kCadMouseA});
    halvorin::installEventTap();
    ASSERT_TRUE(sim::infoLogging());
    OwnedEvent down = deviceEvent(mac::kCGEventRightMouseDown, kCadMouseA);
    OwnedEvent drags[] = {deviceEvent(mac::kCGEventRightMouseDragged, kCadMouseA),
                          deviceEvent(mac::kCGEventRightMouseDragged, kCadMouseA)};
    OwnedEvent up = deviceEvent(mac::kCGEventRightMouseUp, kCadMouseA);
    halvorin::remapTapCallback(nullptr, mac::kCGEventRightMouseDown, down.get(), nullptr);
    ASSERT_EQ(halvorin::heldSender, kCadMouseA);
    const std::size_t messagesBefore = sim::Journal::instance().size();

    std::size_t allocations = 0;
    {
        halvorin::testing::AllocationCount count;
        for (const OwnedEvent& drag : drags) {
            halvorin::remapTapCallback(nullptr, mac::kCGEventRightMouseDragged, drag.get(), nullptr);
        }
        halvorin::remapTapCallback(nullptr, mac::kCGEventRightMouseUp, up.get(), nullptr);
        allocations = count.count();
    }

    EXPECT_EQ(allocations, 0u);
    // The calls did their work: converted and logged.
    EXPECT_EQ(mac::CGEventGetType(drags[1].get()), mac::kCGEventOtherMouseDragged);
    EXPECT_EQ(mac::CGEventGetType(up.get()), mac::kCGEventOtherMouseUp);
    EXPECT_EQ(halvorin::heldSender, 0u);
    EXPECT_EQ(sim::Journal::instance().size(), messagesBefore + 1);
}

}  // namespace
}  // namespace halvorin::testing
