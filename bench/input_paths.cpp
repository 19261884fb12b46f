#include "bench/input_paths.h"

#include "platform/sim/control/lifetime.h"
#include "platform/sim/control/log.h"
#include "platform/sim/control/window_server.h"
#include "simulator/machine/process_start.h"

namespace bench {

std::optional<Path> pathNamed(std::string_view name) {
    for (const PathInfo& info : kPaths) {
        if (name == info.name) {
            return info.path;
        }
    }
    return std::nullopt;
}

InputPathRig::InputPathRig(Path path) : path_(path), senders_(setUpDesk()) {
    simulator::machine::startEngineProcess();
    std::uint64_t sender = senders_.cadMouse;
    switch (path) {
    case Path::dragFromHolder:
    case Path::floorThroughQuartz:
    case Path::floorOnPlainStruct:
        eventType_ = mac::kCGEventRightMouseDragged;
        holderBefore_ = sender;
        break;
    case Path::releaseFromHolderUnlogged:
        sim::setInfoLogging(false);
        [[fallthrough]];
    case Path::releaseFromHolder:
        eventType_ = mac::kCGEventRightMouseUp;
        holderBefore_ = sender;
        break;
    case Path::dragFromIdleDevice:
        eventType_ = mac::kCGEventRightMouseDragged;
        sender = senders_.otherMaker;
        break;
    case Path::pressCadMouse:
        eventType_ = mac::kCGEventRightMouseDown;
        break;
    case Path::pressDistantCadMouse:
        eventType_ = mac::kCGEventRightMouseDown;
        sender = senders_.distantCadMouse;
        break;
    case Path::pressOtherMaker:
        eventType_ = mac::kCGEventRightMouseDown;
        sender = senders_.otherMaker;
        break;
    case Path::pressWithoutSender:
        eventType_ = mac::kCGEventRightMouseDown;
        sender = 0;
        break;
    }
    event_ = sim::eventFrom(sim::newDeviceEvent(eventType_, sender, 1, 0));
    prepare();
}

InputPathRig::~InputPathRig() {
    event_->release();
    // The whole machine goes, the run loop's registration of the tap's
    // source with it, so that no later rig finds a stale one.
    sim::bootMachine();
    simulator::machine::startEngineProcess();
}

bool InputPathRig::didItsWork() const {
    const mac::CGEventType type = event_->state().type;
    const std::int64_t button = event_->field(mac::kCGMouseEventButtonNumber);
    switch (path_) {
    case Path::dragFromHolder:
        return type == mac::kCGEventOtherMouseDragged && button == 2 &&
               halvorin::heldSender == senders_.cadMouse;
    case Path::releaseFromHolder:
    case Path::releaseFromHolderUnlogged:
        return type == mac::kCGEventOtherMouseUp && button == 2 && halvorin::heldSender == 0;
    case Path::pressCadMouse:
        return type == mac::kCGEventOtherMouseDown && button == 2 &&
               halvorin::heldSender == senders_.cadMouse;
    case Path::pressDistantCadMouse:
        return type == mac::kCGEventOtherMouseDown && button == 2 &&
               halvorin::heldSender == senders_.distantCadMouse;
    case Path::dragFromIdleDevice:
    case Path::pressOtherMaker:
    case Path::pressWithoutSender:
        return type == eventType_ && button == 1 && halvorin::heldSender == 0;
    case Path::floorThroughQuartz:
        return type == mac::kCGEventOtherMouseDragged && button == 2;
    case Path::floorOnPlainStruct:
        return plain_.type == mac::kCGEventOtherMouseDragged && plain_.button == 2;
    }
    return false;
}

}  // namespace bench
