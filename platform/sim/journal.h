// What the outside world can observe of the simulated machine, in the order
// it happened: events the applications received, log messages, the trust
// prompt, URLs opened, defaults written, the process ending.
//
// Log messages are written from the event-tap callback, where nothing may
// allocate, so they go first into a fixed ring of preallocated slots, kept
// as the format and its raw arguments; every read or other record of the
// journal formats them and moves them over first, which keeps the order
// intact.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/log_arguments.h"

namespace sim {

// An event as an application receives it.
struct ApplicationEvent {
    std::uint32_t type = 0;
    std::int64_t button = 0;
    std::uint64_t sender = 0;
    std::int64_t pid = 0;
    double x = 0.0;
    double y = 0.0;
    std::uint64_t flags = 0;
    // Posted by the agent itself (the synthetic release), not from a device.
    bool posted = false;
};

struct Observation {
    enum class What { applicationEvent, logMessage, trustPrompt, urlOpened, defaultsWritten, processExited };
    What what;
    ApplicationEvent event;  // applicationEvent
    std::string category;    // logMessage
    std::string text;        // logMessage: the message; urlOpened: the URL; defaultsWritten: KEY=VALUE
    int exitStatus = 0;      // processExited
};

class Journal {
public:
    Journal();
    // The machine's journal (machine_state.h).
    static Journal& instance();

    void record(Observation observation);
    void recordApplicationEvent(const ApplicationEvent& event);
    // Allocation-free and without formatting: keeps the arguments that the
    // format names in a preallocated slot, as the platform's log does, and
    // formats them when the journal is read. `format` must stay valid for
    // the life of the process (the platform requires a string literal). A
    // formatted message longer than kSlotText - 1 bytes is cut; when the ring
    // is full the oldest unread message is lost and counted.
    void recordLogMessage(const char* category, const char* format, va_list arguments);

    const std::vector<Observation>& entries();
    std::size_t size();
    void clear();
    std::size_t lostLogMessages() const { return lost_; }

private:
    void moveLogMessages();

    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kSlotText = 240;
    static constexpr std::size_t kSlotCategory = 64;
    struct Slot {
        char category[kSlotCategory];
        const char* format;
        LogArguments arguments;
    };
    std::vector<Slot> ring_;
    std::size_t head_ = 0;  // next slot to read
    std::size_t count_ = 0;
    std::size_t lost_ = 0;
    std::vector<Observation> entries_;
};

}  // namespace sim
