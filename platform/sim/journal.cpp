#include "platform/sim/journal.h"

#include <cstring>

#include "platform/sim/machine_state.h"

namespace sim {

Journal& Journal::instance() { return machineState().journal; }

Journal::Journal() : ring_(kSlots) { entries_.reserve(1024); }

void Journal::moveLogMessages() {
    while (count_ > 0) {
        const Slot& slot = ring_[head_];
        std::string text = formatLogMessage(slot.format, slot.arguments);
        if (text.size() > kSlotText - 1) {
            text.resize(kSlotText - 1);
        }
        Observation observation{Observation::What::logMessage, {}, slot.category, std::move(text), 0};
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
    slot.format = format;
    captureLogArguments(format, arguments, slot.arguments);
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
    moveLogMessages();
    entries_.clear();
    lost_ = 0;
}

}  // namespace sim
