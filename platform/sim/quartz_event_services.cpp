// Quartz Event Services' calls and the run-loop calls that serve an event
// tap, thin over the window server model in window_server/ and the run loop
// in runtime/.
#include "engine/quartz_event_services.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/control/faults.h"
#include "platform/sim/control/quartz_event.h"
#include "platform/sim/control/run_loop.h"
#include "platform/sim/control/string.h"
#include "platform/sim/runtime/run_loop_calls.h"
#include "platform/sim/window_server/event_tap_port.h"
#include "platform/sim/window_server/window_server_calls.h"

namespace mac {

const CFRunLoopMode kCFRunLoopCommonModes = constantString("kCFRunLoopCommonModes");
const CFRunLoopMode kCFRunLoopDefaultMode = constantString("kCFRunLoopDefaultMode");

CFMachPortRef CGEventTapCreate(CGEventTapLocation location, CGEventTapPlacement placement,
                               CGEventTapOptions options, CGEventMask eventsOfInterest,
                               CGEventTapCallBack callback, void* userInfo) {
    return sim::createTap(location, placement, options, eventsOfInterest, callback, userInfo);
}

void CGEventTapEnable(CFMachPortRef tap, bool enable) {
    // Like the other Quartz calls, a null tap is ignored.
    if (tap != nullptr) {
        sim::Tap* port = sim::tapFrom(tap);
        if (!port->invalidated()) {
            port->setEnabled(enable);
        }
    }
}

bool CGEventTapIsEnabled(CFMachPortRef tap) {
    return tap != nullptr && sim::tapFrom(tap)->enabled();
}

CFRunLoopSourceRef CFMachPortCreateRunLoopSource(CFAllocatorRef /*allocator*/, CFMachPortRef port,
                                                 CFIndex /*order*/) {
    sim::Tap* tap = sim::tapFrom(port);
    if (sim::faultActive(sim::Fault::runLoopSource) || tap->invalidated()) {
        return nullptr;
    }
    // A port has one source; asking again hands out another reference to it.
    if (sim::TapSource* existing = tap->source()) {
        existing->retain();
        return sim::handle<CFRunLoopSourceRef>(existing);
    }
    return sim::handle<CFRunLoopSourceRef>(new sim::TapSource(tap));
}

CFRunLoopRef CFRunLoopGetMain() { return sim::handle<CFRunLoopRef>(sim::mainRunLoopObject()); }

void CFRunLoopAddSource(CFRunLoopRef runLoop, CFRunLoopSourceRef source, CFRunLoopMode mode) {
    if (sim::objectFrom(runLoop) != sim::mainRunLoopObject()) {
        std::fprintf(stderr, "halvorin-sim: CFRunLoopAddSource on a run loop other than the main one\n");
        std::abort();
    }
    auto* tapSource = sim::as<sim::TapSource>(source, sim::Kind::runLoopSource);
    const sim::ModeSet modes = sim::modeSetFromName(mode);
    // The source of an invalidated port is not scheduled again.
    if (tapSource->tap() == nullptr || tapSource->tap()->invalidated()) {
        return;
    }
    sim::RunLoop::main().addSource(tapSource, modes);
}

void CFMachPortInvalidate(CFMachPortRef port) { sim::tapFrom(port)->invalidate(); }

CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds, bool /*returnAfterSourceHandled*/) {
    return sim::runMainLoop(mode, seconds);
}

// Every Quartz call ignores a null event, as the platform's do: an operation
// on an event that failed to be made has no effect.
CGEventType CGEventGetType(CGEventRef event) {
    return event == nullptr ? 0 : sim::eventFrom(event)->state().type;
}

void CGEventSetType(CGEventRef event, CGEventType type) {
    if (event != nullptr) {
        sim::eventFrom(event)->state().type = type;
    }
}

std::int64_t CGEventGetIntegerValueField(CGEventRef event, CGEventField field) {
    return event == nullptr ? 0 : sim::eventFrom(event)->field(field);
}

void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, std::int64_t value) {
    if (event != nullptr) {
        sim::eventFrom(event)->setField(field, value);
    }
}

CGEventRef CGEventCreate(CGEventSourceRef /*source*/) {
    sim::Event* event = sim::newCurrentEvent();
    return event == nullptr ? nullptr : sim::eventHandle(event);
}

CGPoint CGEventGetLocation(CGEventRef event) {
    return event == nullptr ? CGPointZero : sim::eventFrom(event)->state().location;
}

CGEventFlags CGEventGetFlags(CGEventRef event) {
    return event == nullptr ? 0 : sim::eventFrom(event)->state().flags;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
    if (event != nullptr) {
        sim::eventFrom(event)->state().flags = flags;
    }
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef /*source*/, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
    sim::Event* event = sim::newMouseEvent(mouseType, mouseCursorPosition, mouseButton);
    return event == nullptr ? nullptr : sim::eventHandle(event);
}

void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
    if (event == nullptr || tap > sim::kAnnotatedSessionEventTap) {
        return;
    }
    sim::postEvent(tap, *sim::eventFrom(event));
}

}  // namespace mac
