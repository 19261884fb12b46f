// The input paths the benchmarks measure, each as one call that can be
// repeated: the tap callback for one kind of event in one state, or a floor
// reference. Shared by the Google Benchmark binary and the instruction-count
// driver, so that both measure exactly the same thing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "bench/floor_reference.h"
#include "bench/simulated_desk.h"
#include "engine/process_state.h"
#include "engine/remap_filter.h"
#include "platform/sim/control/quartz_event.h"

namespace bench {

enum class Path {
    dragFromHolder,
    releaseFromHolder,
    releaseFromHolderUnlogged,
    dragFromIdleDevice,
    pressCadMouse,
    pressDistantCadMouse,
    pressOtherMaker,
    pressWithoutSender,
    floorThroughQuartz,
    floorOnPlainStruct,
};

struct PathInfo {
    Path path;
    const char* name;  // as the command line and the report spell it
    const char* what;
};

inline constexpr PathInfo kPaths[] = {
    {Path::dragFromHolder, "drag-holder", "drag from the device that holds the button"},
    {Path::releaseFromHolder, "release-holder", "release from the device that holds the button"},
    {Path::releaseFromHolderUnlogged, "release-holder-nolog",
     "release from the holder, informational logging switched off"},
    {Path::dragFromIdleDevice, "drag-idle", "drag from a device that holds nothing"},
    {Path::pressCadMouse, "press-cadmouse-2", "press, CadMouse, HID device 2 steps up"},
    {Path::pressDistantCadMouse, "press-cadmouse-11", "press, CadMouse, HID device 11 steps up"},
    {Path::pressOtherMaker, "press-other-maker", "press, mouse of another maker"},
    {Path::pressWithoutSender, "press-sender-0", "press with sender 0"},
    {Path::floorThroughQuartz, "floor-quartz", "floor: read-modify-write of type and button via Quartz calls"},
    {Path::floorOnPlainStruct, "floor-struct", "floor: read-modify-write of type and button on a plain struct"},
};

std::optional<Path> pathNamed(std::string_view name);

// One path, ready to run again and again. Make one at a time: it sets up
// the whole simulated machine and the engine's process-wide state.
class InputPathRig {
public:
    explicit InputPathRig(Path path);
    ~InputPathRig();
    InputPathRig(const InputPathRig&) = delete;
    InputPathRig& operator=(const InputPathRig&) = delete;

    // Puts the event and heldSender back as they were before the call (a
    // conversion rewrote them): two field writes and one store. Not part of
    // what is measured, but cheap enough to leave inside a timing loop.
    void prepare() {
        event_->state().type = eventType_;
        event_->setField(mac::kCGMouseEventButtonNumber, 1);
        plain_ = {eventType_, 1};
        halvorin::heldSender = holderBefore_;
    }

    // One call of the path.
    void run() {
        switch (path_) {
        case Path::floorThroughQuartz:
            floorThroughQuartz(sim::eventHandle(event_));
            break;
        case Path::floorOnPlainStruct:
            floorOnPlainStruct(&plain_);
            break;
        default:
            halvorin::remapTapCallback(nullptr, eventType_, sim::eventHandle(event_), nullptr);
            break;
        }
    }

    // Whether the last run did what the path is meant to do (converted, or
    // left untouched); the benchmarks check it once, so that a figure never
    // stands for a path that silently took another branch.
    bool didItsWork() const;

private:
    Path path_;
    DeskSenders senders_;
    sim::Event* event_ = nullptr;
    mac::CGEventType eventType_ = 0;
    std::uint64_t holderBefore_ = 0;
    PlainEvent plain_{};
};

}  // namespace bench
