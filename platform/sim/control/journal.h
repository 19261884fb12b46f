// What the outside world can observe of the simulated machine, in the order
// it happened: events the applications received, log messages, the trust
// prompt, URLs opened, defaults written, the process ending.
//
// Log messages are written from the event-tap callback, where nothing may
// allocate, so they are formatted into a fixed ring of preallocated slots
// (vsnprintf allocates nothing for the messages the agent logs); every read
// or other record of the journal moves them over first, which keeps the
// order intact.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    // Formats the message into a preallocated slot, allocating nothing. A
    // message longer than kLongestMessage bytes is cut; when the ring is full
    // the oldest unread message is lost and counted.
    [[gnu::format(printf, 3, 0)]] void recordLogMessage(const char* category, const char* format,
                                                        va_list arguments);

    // The longest message a slot holds, in bytes.
    static constexpr std::size_t kLongestMessage = 239;

    // What has been observed and not yet drained.
    const std::vector<Observation>& entries();
    std::size_t size();
    void clear();
    // Hands every entry to `take`, in order, and forgets it: a reader that
    // drains the journal as it goes keeps it as small as one command's
    // observations, however long the machine runs.
    template <class Take>
    void drain(Take&& take) {
        moveLogMessages();
        for (const Observation& observation : entries_) {
            take(observation);
        }
        entries_.clear();
    }
    std::size_t lostLogMessages() const { return lost_; }

private:
    void moveLogMessages();

    static constexpr std::size_t kSlots = 256;
    static constexpr std::size_t kSlotText = kLongestMessage + 1;
    static constexpr std::size_t kSlotCategory = 64;
    struct Slot {
        char category[kSlotCategory];
        char text[kSlotText];
    };
    std::vector<Slot> ring_;
    std::size_t head_ = 0;  // next slot to read
    std::size_t count_ = 0;
    std::size_t lost_ = 0;
    std::vector<Observation> entries_;
};

}  // namespace sim
