#include "platform/sim/control/object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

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
    if (kind == Kind::released) {
        return "released object";
    }
    return names[static_cast<std::size_t>(kind)];
}

namespace {

[[noreturn]] void abortOnUseAfterRelease(const Object* object, const char* what) {
    std::fprintf(stderr, "halvorin-sim: a %s %s after its last release\n", kindName(object->originalKind()), what);
    std::abort();
}

}  // namespace

Object::Object(Kind kind) : kind_(kind), formerKind_(kind) { Ledger::instance().enter(this); }

Object::Object(BuriedTag, Kind former) : kind_(Kind::released), formerKind_(former), retainCount_(0) {}

// A tombstone takes the place of the Object part of whatever died, so it may
// be no larger.
static_assert(sizeof(Tombstone) == sizeof(Object));

Object::~Object() {
    if (kind_ != Kind::released) {
        Ledger::instance().leave(this);
    }
}

void Object::makeImmortal() {
    if (!immortal_) {
        if (Ledger::isCounted(this)) {
            Ledger::instance().uncounted(this);
        }
        immortal_ = true;
    }
}

void Object::abortOnRetainAfterRelease() const { abortOnUseAfterRelease(this, "retained"); }

void Object::lastProcessReferenceGone() {
    if (platformReferences_ == 0) {
        bury();
    } else {
        processReferencesGone();
    }
}

void Object::retainForPlatform() {
    if (kind_ == Kind::released) {
        abortOnUseAfterRelease(this, "taken up by the platform");
    }
    if (!immortal_) {
        ++platformReferences_;
        ++retainCount_;
    }
}

void Object::releaseForPlatform() {
    Ledger& ledger = Ledger::instance();
    // While a process is reclaimed, what its objects held may be gone
    // already; the machine's objects are not reclaimed, so the platform's
    // references to them (a dictionary of the process sharing the registry's
    // values may be the last to let go of them) are still given back.
    if ((ledger.reclaiming() && !machine_) || immortal_) {
        return;
    }
    if (platformReferences_ == 0) {
        std::fprintf(stderr, "halvorin-sim: a %s given back by the platform, which held no reference to it\n",
                     kindName(formerKind_));
        std::abort();
    }
    --platformReferences_;
    --retainCount_;
    if (machine_ && platformReferences_ == 0) {
        ledger.forgetMachineObject(this);
        if (retainCount_ == 0) {
            bury();  // still the machine's while it goes: never counted
            return;
        }
        // What is left are the process's references, and the object is the
        // process's from now on.
        machine_ = false;
        ledger.counted(this);
        return;
    }
    if (retainCount_ == 0) {
        bury();
    }
}

void Object::handToMachine() {
    if (immortal_ || machine_ || retainCount_ != 1 || platformReferences_ != 0) {
        std::fprintf(stderr, "halvorin-sim: only a new %s can be handed to the machine\n", kindName(kind_));
        std::abort();
    }
    Ledger& ledger = Ledger::instance();
    ledger.uncounted(this);
    machine_ = true;
    platformReferences_ = 1;
    ledger.machineObjects_.push_back(this);
}

void Object::bury() {
    const Kind former = kind_;
    // The start of the whole object, which is what was allocated.
    void* const allocation = dynamic_cast<void*>(this);
    void* const at = this;
    // Runs the whole object's destructor, which lets go of what it held and
    // takes it out of the ledger; the memory stays.
    this->~Object();
    auto* tombstone = ::new (at) Tombstone(former);
    Ledger::instance().keepTombstone(tombstone, allocation);
}

Object* Object::autorelease() {
    if (!immortal_) {
        Ledger::instance().addToPool(this);
    }
    return this;
}

Ledger::Ledger() {
    // Pools are pushed and popped on the event-tap callback, where nothing
    // may allocate: room for them is made once, up front; so for the
    // tombstones of the objects that die there.
    pooled_.reserve(1024);
    poolMarks_.resize(64);
    buried_.resize(kTombstonesKept);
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
    counted(object);
}

void Ledger::leave(Object* object) {
    live_[object->ledgerSlot_] = nullptr;
    freeSlots_.push_back(object->ledgerSlot_);
    if (isCounted(object)) {
        uncounted(object);
    }
}

void Ledger::forgetMachineObject(Object* object) {
    const auto found = std::find(machineObjects_.begin(), machineObjects_.end(), object);
    if (found != machineObjects_.end()) {
        *found = machineObjects_.back();
        machineObjects_.pop_back();
    }
}

void Ledger::keepTombstone(Tombstone* tombstone, void* allocation) {
    constexpr std::size_t kWrap = kTombstonesKept - 1;
    if (buriedCount_ == kTombstonesKept) {
        const Buried oldest = buried_[buriedFirst_];
        buriedFirst_ = (buriedFirst_ + 1) & kWrap;
        --buriedCount_;
        oldest.tombstone->~Tombstone();
        ::operator delete(oldest.allocation);
    }
    buried_[(buriedFirst_ + buriedCount_) & kWrap] = {tombstone, allocation};
    ++buriedCount_;
}

void Ledger::freeTombstones() {
    for (; buriedCount_ != 0; --buriedCount_) {
        const Buried oldest = buried_[buriedFirst_];
        buriedFirst_ = (buriedFirst_ + 1) & (kTombstonesKept - 1);
        oldest.tombstone->~Tombstone();
        ::operator delete(oldest.allocation);
    }
    buriedFirst_ = 0;
}

std::size_t Ledger::outstanding() const {
    std::size_t total = 0;
    for (std::size_t n : byKind_) {
        total += n;
    }
    for (const Object* object : machineObjects_) {
        total += object->retainCount_ > static_cast<long>(object->platformReferences_) ? 1 : 0;
    }
    return total;
}

std::size_t Ledger::outstanding(Kind kind) const {
    std::size_t total = byKind_[static_cast<std::size_t>(kind)];
    for (const Object* object : machineObjects_) {
        total += object->kind_ == kind && object->retainCount_ > static_cast<long>(object->platformReferences_) ? 1 : 0;
    }
    return total;
}

std::string Ledger::describe() const {
    std::string text;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Kind::count_); ++i) {
        const std::size_t n = outstanding(static_cast<Kind>(i));
        if (n != 0) {
            if (!text.empty()) {
                text += ", ";
            }
            text += kindName(static_cast<Kind>(i));
            text += ": ";
            text += std::to_string(n);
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
        if (object == nullptr || object->immortal_) {
            continue;
        }
        if (object->machine_) {
            // The machine's object stays; the references the process held
            // to it vanish with the process.
            object->retainCount_ = static_cast<long>(object->platformReferences_);
            continue;
        }
        Object* doomed = object;
        delete doomed;  // leave() clears the slot
    }
    reclaiming_ = false;
    freeTombstones();
    pooled_.clear();
    poolDepth_ = 0;
}

void Ledger::forgetFaults() {
    withoutPool_ = 0;
    overReleased_ = 0;
}

void abortOnWrongKind(const void* handle, Kind kind) {
    const Object* object = objectFrom(handle);
    if (object != nullptr && object->kind() == Kind::released) {
        abortOnUseAfterRelease(object, "used");
    }
    std::fprintf(stderr, "halvorin-sim: expected a %s, got %s\n", kindName(kind),
                 object == nullptr ? "null" : kindName(object->kind()));
    std::abort();
}

}  // namespace sim
