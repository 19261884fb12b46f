#include "platform/sim/object.h"

#include <cstdio>
#include <cstdlib>

namespace sim {

const char* kindName(Kind kind) {
    static const char* const names[] = {
        "event",       "tap",     "runLoopSource",   "dictionary", "string",
        "number",      "data",    "array",           "characterSet", "log",
        "statusItem",  "statusBarButton", "menu",    "menuItem",   "timer",
        "url",         "image",   "symbolConfiguration", "color",  "bezierPath",
        "other",
    };
    static_assert(sizeof(names) / sizeof(names[0]) == static_cast<std::size_t>(Kind::count_));
    return names[static_cast<std::size_t>(kind)];
}

Object::Object(Kind kind) : kind_(kind) { Ledger::instance().enter(this); }

Object::~Object() { Ledger::instance().leave(this); }

void Object::makeImmortal() {
    if (!immortal_) {
        immortal_ = true;
        --Ledger::instance().byKind_[static_cast<std::size_t>(kind_)];
    }
}

void Object::retain() {
    if (!immortal_) {
        ++retainCount_;
    }
}

void Object::release() {
    Ledger& ledger = Ledger::instance();
    if (ledger.reclaiming() || immortal_) {
        return;
    }
    if (retainCount_ <= 0) {
        ++ledger.overReleased_;
        return;
    }
    if (--retainCount_ == 0) {
        delete this;
    }
}

Object* Object::autorelease() {
    if (!immortal_) {
        Ledger::instance().addToPool(this);
    }
    return this;
}

Ledger::Ledger() {
    // Pools are pushed and popped on the event-tap callback, where nothing
    // may allocate: room for them is made once, up front.
    pooled_.reserve(1024);
    poolMarks_.resize(64);
}

void Ledger::enter(Object* object) {
    if (freeSlots_.empty()) {
        object->ledgerSlot_ = live_.size();
        live_.push_back(object);
    } else {
        object->ledgerSlot_ = freeSlots_.back();
        freeSlots_.pop_back();
        live_[object->ledgerSlot_] = object;
    }
    ++byKind_[static_cast<std::size_t>(object->kind_)];
}

void Ledger::leave(Object* object) {
    live_[object->ledgerSlot_] = nullptr;
    freeSlots_.push_back(object->ledgerSlot_);
    if (!object->immortal_) {
        --byKind_[static_cast<std::size_t>(object->kind_)];
    }
}

std::size_t Ledger::outstanding() const {
    std::size_t total = 0;
    for (std::size_t n : byKind_) {
        total += n;
    }
    return total;
}

std::size_t Ledger::outstanding(Kind kind) const {
    return byKind_[static_cast<std::size_t>(kind)];
}

std::string Ledger::describe() const {
    std::string text;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Kind::count_); ++i) {
        if (byKind_[i] != 0) {
            if (!text.empty()) {
                text += ", ";
            }
            text += kindName(static_cast<Kind>(i));
            text += ": ";
            text += std::to_string(byKind_[i]);
        }
    }
    return text.empty() ? "nothing outstanding" : text;
}

void Ledger::addToPool(Object* object) {
    if (poolDepth_ == 0) {
        ++withoutPool_;
        return;
    }
    pooled_.push_back(object);
}

void* Ledger::pushPool() {
    if (poolDepth_ == poolMarks_.size()) {
        poolMarks_.resize(poolMarks_.size() * 2);
    }
    poolMarks_[poolDepth_++] = pooled_.size();
    // The token is the pool's depth, so a pop of an outer pool also drains
    // the inner ones, as on the real platform.
    return reinterpret_cast<void*>(poolDepth_);
}

void Ledger::popPool(void* token) {
    const std::size_t depth = reinterpret_cast<std::size_t>(token);
    if (depth == 0 || depth > poolDepth_) {
        std::fprintf(stderr, "halvorin-sim: autorelease pool popped out of order\n");
        std::abort();
    }
    const std::size_t mark = poolMarks_[depth - 1];
    poolDepth_ = depth - 1;
    // Releasing may autorelease more objects into this same range; drain
    // until it is empty.
    while (pooled_.size() > mark) {
        Object* object = pooled_.back();
        pooled_.pop_back();
        object->release();
    }
}

void Ledger::reclaimAll() {
    reclaiming_ = true;
    for (Object*& object : live_) {
        if (object != nullptr && !object->immortal_) {
            Object* doomed = object;
            delete doomed;  // leave() clears the slot
        }
    }
    reclaiming_ = false;
    pooled_.clear();
    poolDepth_ = 0;
    withoutPool_ = 0;
    overReleased_ = 0;
}

void abortOnWrongKind(const void* handle, Kind kind) {
    const Object* object = objectFrom(handle);
    std::fprintf(stderr, "halvorin-sim: expected a %s, got %s\n", kindName(kind),
                 object == nullptr ? "null" : kindName(object->kind()));
    std::abort();
}

}  // namespace sim

// The object model's part of the platform seam.
namespace mac {

CFTypeRef CFRetain(CFTypeRef object) {
    if (object == nullptr) {
        std::fprintf(stderr, "halvorin-sim: CFRetain(NULL)\n");
        std::abort();
    }
    sim::objectFrom(object)->retain();
    return object;
}

void CFRelease(CFTypeRef object) {
    if (object == nullptr) {
        std::fprintf(stderr, "halvorin-sim: CFRelease(NULL)\n");
        std::abort();
    }
    // While a process's objects are reclaimed, one being destroyed may drop
    // its references to others that are already gone: do not touch them.
    if (sim::Ledger::instance().reclaiming()) {
        return;
    }
    sim::objectFrom(object)->release();
}

void* objc_autoreleasePoolPush() { return sim::Ledger::instance().pushPool(); }

void objc_autoreleasePoolPop(void* pool) { sim::Ledger::instance().popPool(pool); }

}  // namespace mac
