// The tap callback and the registry lookup through the platform layer this
// build links, on events made with Quartz's own calls and on registry
// entries the machine has. On a Mac these are real CGEvents and the real
// I/O registry; in the simulated build the same code runs on the
// simulator's, so that the two sets of figures can be read side by side
// (docs/performance.md). Plain C++ against the seam and the contract's
// services only: nothing here knows which layer it runs on. Each figure
// comes with the heap allocations per call of its loop (heap_allocations.h),
// the platform's own calls included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/floor_reference.h"
#include "bench/platform/heap_allocations.h"
#include "device/cadmouse_rules.h"
#include "device/foundation_values.h"
#include "device/io_kit.h"
#include "device/sender_device_lookup.h"
#include "engine/process_state.h"
#include "engine/quartz_event_services.h"
#include "engine/remap_filter.h"
#include "tests/platform/contract/contract_services.h"

namespace {

using OwnedEvent = mac::Strong<mac::CGEventRef>;

constexpr mac::CGMouseButton kRightButton = 1;
// Any non-zero sender holds the button on the drag and release paths, which
// never look it up.
constexpr std::uint64_t kHolder = 0x100000ABC;

// The text of a property as ASCII, for the report; "?" for anything else.
std::string asciiProperty(mac::CFDictionaryRef properties, const char* key) {
    const mac::NSObjectRef value = mac::objectForKey(properties, mac::constantString(key));
    if (!mac::isKindOfNSString(value)) {
        return "?";
    }
    std::string out;
    for (char16_t unit : contract::characters(static_cast<mac::NSStringRef>(value))) {
        out += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    }
    return out;
}

// A sender of another maker: a registered HID event service (what sends a
// device's events), or failing that a HID device itself, whose HID device
// the sender lookup finds and the rules reject. 0 when the machine has none.
struct Sender {
    std::uint64_t id = 0;
    std::string what;
};

const Sender& senderOfAnotherMaker() {
    static const Sender sender = [] {
        mac::AutoreleasePool pool;
        for (const char* className : {"IOHIDEventService", "IOHIDDevice"}) {
            for (std::uint64_t id : contract::serviceEntryIDsOfClass(className)) {
                const mac::CFDictionaryRef properties = halvorin::copySenderDeviceProperties(id);
                if (properties == nullptr) {
                    continue;
                }
                const bool cadMouse = halvorin::matchesCadMouseProperties(properties);
                const std::string what = std::string(className) + " " + std::to_string(id) + ": " +
                                         asciiProperty(properties, "Manufacturer") + ", " +
                                         asciiProperty(properties, "Product");
                mac::CFRelease(properties);
                if (!cadMouse) {
                    return Sender{id, what};
                }
            }
        }
        return Sender{};
    }();
    return sender;
}

// The log handle as the agent's entry point makes it, but in a subsystem of
// the benchmark's own: the release path logs each of its millions of calls,
// and a user who has the agent's messages kept on disk (log config
// --subsystem org.halvorin.agent ... persist:info) must not find them there.
constexpr const char* kBenchmarkLogSubsystem = "org.halvorin.platform-bench";

void openMappingLog() {
    if (halvorin::mappingLog == nullptr) {
        halvorin::mappingLog = mac::os_log_create(kBenchmarkLogSubsystem, "mapping");
    }
}

// The timed loop's heap allocations, per call, beside its time.
class AllocationReport {
public:
    explicit AllocationReport(benchmark::State& state) : state_(state) {}
    AllocationReport(const AllocationReport&) = delete;
    AllocationReport& operator=(const AllocationReport&) = delete;
    ~AllocationReport() {
        state_.counters[allocations_.counterName()] =
            benchmark::Counter(static_cast<double>(allocations_.count()), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    bench::HeapAllocations allocations_;
};

// A right-button event as a device delivers it: no source process, the
// sender's registry entry ID in field 87.
OwnedEvent deviceEvent(mac::CGEventType type, std::uint64_t sender) {
    OwnedEvent event = OwnedEvent::adopt(mac::CGEventCreateMouseEvent(nullptr, type, {100.0, 200.0}, kRightButton));
    if (event) {
        mac::CGEventSetIntegerValueField(event.get(), mac::kCGEventSourceUnixProcessID, 0);
        mac::CGEventSetIntegerValueField(event.get(), mac::kEventFieldSenderID, static_cast<std::int64_t>(sender));
    }
    return event;
}

// One path of the callback: the event, the holder before the call, and what
// the event must be afterwards.
struct CallbackPath {
    mac::CGEventType type;
    std::uint64_t sender;
    std::uint64_t holderBefore;
    mac::CGEventType typeAfter;
    std::int64_t buttonAfter;
    std::uint64_t holderAfter;
};

void runCallback(benchmark::State& state, const CallbackPath& path) {
    openMappingLog();
    OwnedEvent event = deviceEvent(path.type, path.sender);
    if (!event) {
        state.SkipWithError("no mouse event could be made");
        return;
    }
    // Between two calls the event and the holder go back as they were: two
    // field writes and a store, inside the timing loop.
    auto prepare = [&] {
        mac::CGEventSetType(event.get(), path.type);
        mac::CGEventSetIntegerValueField(event.get(), mac::kCGMouseEventButtonNumber, 1);
        halvorin::heldSender = path.holderBefore;
    };
    for (int warmUp = 0; warmUp < 16; ++warmUp) {
        prepare();
        halvorin::remapTapCallback(nullptr, path.type, event.get(), nullptr);
    }
    // A figure must never stand for a path that took another branch.
    if (mac::CGEventGetType(event.get()) != path.typeAfter ||
        mac::CGEventGetIntegerValueField(event.get(), mac::kCGMouseEventButtonNumber) != path.buttonAfter ||
        halvorin::heldSender != path.holderAfter) {
        halvorin::heldSender = 0;
        state.SkipWithError("the callback did not take the branch this path stands for");
        return;
    }
    {
        AllocationReport report(state);
        for (auto _ : state) {
            prepare();
            benchmark::DoNotOptimize(halvorin::remapTapCallback(nullptr, path.type, event.get(), nullptr));
        }
    }
    halvorin::heldSender = 0;
}

void dragFromHolder(benchmark::State& state) {
    runCallback(state, {mac::kCGEventRightMouseDragged, kHolder, kHolder, mac::kCGEventOtherMouseDragged, 2, kHolder});
}

void releaseFromHolder(benchmark::State& state) {
    // Converted, and logged as the agent logs it.
    runCallback(state, {mac::kCGEventRightMouseUp, kHolder, kHolder, mac::kCGEventOtherMouseUp, 2, 0});
}

void pressFromAnotherMaker(benchmark::State& state) {
    const Sender& sender = senderOfAnotherMaker();
    if (sender.id == 0) {
        state.SkipWithError("this machine has no HID device that is not a CadMouse");
        return;
    }
    state.SetLabel(sender.what);
    // Classified (a registry lookup, the walk, a property copy, the rules),
    // rejected, and passed on untouched.
    runCallback(state, {mac::kCGEventRightMouseDown, sender.id, 0, mac::kCGEventRightMouseDown, 1, 0});
}

void floorThroughQuartz(benchmark::State& state) {
    // Read type and button, compare, write both back, through the same
    // Quartz calls the callback uses.
    OwnedEvent event = deviceEvent(mac::kCGEventRightMouseDragged, kHolder);
    if (!event) {
        state.SkipWithError("no mouse event could be made");
        return;
    }
    AllocationReport report(state);
    for (auto _ : state) {
        mac::CGEventSetType(event.get(), mac::kCGEventRightMouseDragged);
        mac::CGEventSetIntegerValueField(event.get(), mac::kCGMouseEventButtonNumber, 1);
        bench::floorThroughQuartz(event.get());
    }
}

void lookUpPlatformExpert(benchmark::State& state) {
    // A lookup by ID of an entry every Mac has, and its release: the first
    // step of every press's classification.
    const std::uint64_t id = contract::platformExpertDeviceEntryID();
    if (id == 0) {
        state.SkipWithError("no platform expert device");
        return;
    }
    AllocationReport report(state);
    for (auto _ : state) {
        const mac::io_service_t entry =
            mac::IOServiceGetMatchingService(mac::kIOMainPortDefault, mac::IORegistryEntryIDMatching(id));
        benchmark::DoNotOptimize(entry);
        mac::IOObjectRelease(entry);
    }
}

void copySenderProperties(benchmark::State& state) {
    // The classifier's registry side for the sender of another maker: the
    // lookup, the walk up to its HID device and the copy of its properties.
    const Sender& sender = senderOfAnotherMaker();
    if (sender.id == 0) {
        state.SkipWithError("this machine has no HID device that is not a CadMouse");
        return;
    }
    state.SetLabel(sender.what);
    AllocationReport report(state);
    for (auto _ : state) {
        const mac::CFDictionaryRef properties = halvorin::copySenderDeviceProperties(sender.id);
        benchmark::DoNotOptimize(properties);
        if (properties != nullptr) {
            mac::CFRelease(properties);
        }
    }
}

BENCHMARK(dragFromHolder)->Name("platform/callback/drag-holder");
BENCHMARK(releaseFromHolder)->Name("platform/callback/release-holder");
BENCHMARK(pressFromAnotherMaker)->Name("platform/callback/press-other-maker");
BENCHMARK(floorThroughQuartz)->Name("platform/floor-quartz");
BENCHMARK(lookUpPlatformExpert)->Name("platform/registry/lookup-platform-expert");
BENCHMARK(copySenderProperties)->Name("platform/registry/copy-sender-properties");

}  // namespace
