/*
 * Keeps observations in the order they were recorded, in two stages. Log messages are formatted
 * into a fixed ring of slots; recording another observation or reading the journal first moves
 * them, oldest first, to the end of the entries.
 */
#include "platform/sim/control/journal.h"

#include <cstdio>
#include <cstring>

#include "platform/sim/runtime/machine_state.h"

namespace sim {

Journal& Journal::instance() { return machineState().journal; }

Journal::Journal() : ring_(kSlots) { entries_.reserve(1024); }

void Journal::moveLogMessages() {
    while (count_ > 0) {
        const Slot& slot = ring_[head_];
        Observation observation{Observation::What::logMessage, {}, slot.category, slot.text, 0};
        entries_.push_back(std::move(observation));
        head_ = (head_ + 1) % kSlots;
        --count_;
    }
}

void Journal::record(Observation observation) {
    moveLogMessages();
    entries_.push_back(std::move(observation));
}

void Journal::recordApplicationEvent(const ApplicationEvent& event) {
    Observation observation{Observation::What::applicationEvent, event, {}, {}, 0};
    record(std::move(observation));
}

void Journal::recordLogMessage(const char* category, const char* format, va_list arguments) {
    // When the ring is full, the oldest message gives way to the new one and counts as lost.
    if (count_ == kSlots) {
        head_ = (head_ + 1) % kSlots;
        --count_;
        ++lost_;
    }
    Slot& slot = ring_[(head_ + count_) % kSlots];
    // Only the category's own bytes: no padding of the rest of the slot.
    const std::size_t length = strnlen(category, kSlotCategory - 1);
    std::memcpy(slot.category, category, length);
    slot.category[length] = '\0';
    // Text longer than kSlotText - 1 bytes is cut there, still null-terminated.
    std::vsnprintf(slot.text, kSlotText, format, arguments);
    ++count_;
}

const std::vector<Observation>& Journal::entries() {
    moveLogMessages();
    return entries_;
}

std::size_t Journal::size() {
    moveLogMessages();
    return entries_.size();
}

void Journal::clear() {
    // Empties the ring too, or messages logged before the clear would turn up after it.
    moveLogMessages();
    entries_.clear();
    lost_ = 0;
}

}  // namespace sim
