// The simulated platform's object model: every object the simulated macOS
// hands to the agent is a sim::Object with a reference count, entered in a
// ledger that tests read to prove that nothing leaks.
//
// Objects belong either to the machine (the window server's own events, the
// registry, the status bar) or to the agent process. When the simulated
// process ends, everything it still owns is reclaimed, as a kernel would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core_foundation.h"

namespace sim {

enum class Kind : std::uint8_t {
    event,
    tap,
    runLoopSource,
    dictionary,
    string,
    number,
    data,
    array,
    characterSet,
    log,
    statusItem,
    statusBarButton,
    menu,
    menuItem,
    timer,
    url,
    image,
    symbolConfiguration,
    color,
    bezierPath,
    other,
    count_  // not a kind: the number of kinds
};

const char* kindName(Kind kind);

class Object {
public:
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    // Immortal objects (constant strings, shared singletons) ignore retain
    // and release and are not counted as outstanding.
    bool immortal() const { return immortal_; }
    void makeImmortal();

    void retain();
    // Destroys the object when the last reference goes.
    void release();
    // Hands one reference to the innermost autorelease pool. With no pool in
    // place the object leaks, and the ledger records the fault.
    Object* autorelease();
    long retainCount() const { return retainCount_; }

private:
    friend class Ledger;
    Kind kind_;
    bool immortal_ = false;
    long retainCount_ = 1;
    std::size_t ledgerSlot_ = 0;
};

// Every live object, by kind.
class Ledger {
public:
    static Ledger& instance();

    // Live objects that are not immortal, in all or of one kind.
    std::size_t outstanding() const;
    std::size_t outstanding(Kind kind) const;
    // Objects autoreleased with no pool in place (each one a leak).
    std::size_t autoreleasedWithoutPool() const { return withoutPool_; }
    // Objects released more often than retained (each one a crash on the
    // real platform).
    std::size_t overReleased() const { return overReleased_; }
    // "kind: n" for each kind with outstanding objects, for test messages.
    std::string describe() const;

    // Destroys every outstanding object at once, as the end of a process
    // does; resets the fault counters and drops pending autorelease pools.
    void reclaimAll();

    // Whether reclaimAll is under way; releases are then ignored, since the
    // objects they would reach are going anyway.
    bool reclaiming() const { return reclaiming_; }

    // Autorelease pools, innermost last.
    void* pushPool();
    void popPool(void* token);
    std::size_t poolDepth() const { return poolDepth_; }

private:
    friend class Object;
    Ledger();
    void enter(Object* object);
    void leave(Object* object);
    void addToPool(Object* object);
    std::vector<Object*> live_;
    std::vector<std::size_t> freeSlots_;
    std::size_t byKind_[static_cast<std::size_t>(Kind::count_)] = {};
    std::size_t withoutPool_ = 0;
    std::size_t overReleased_ = 0;
    bool reclaiming_ = false;
    std::vector<Object*> pooled_;
    // Where each open pool begins in pooled_, innermost at poolDepth_ - 1;
    // sized ahead, so that opening a pool allocates nothing.
    std::vector<std::size_t> poolMarks_;
    std::size_t poolDepth_ = 0;
};

// Made at first use (static constructors make objects too) and never
// destroyed: objects may outlive static destruction at exit. Like the rest of
// the simulated machine, used from one thread at a time.
inline Ledger& Ledger::instance() {
    static Ledger* const ledger = new Ledger;
    return *ledger;
}

// Casts a platform handle back to the simulated object behind it, checking
// its kind; a wrong kind is a programming fault and aborts with a message.
// Inline: every platform call on the event-tap callback's path makes one.
inline Object* objectFrom(const void* handle) {
    return const_cast<Object*>(static_cast<const Object*>(handle));
}
[[noreturn]] void abortOnWrongKind(const void* handle, Kind kind);
inline Object* checkedKind(const void* handle, Kind kind) {
    Object* object = objectFrom(handle);
    if (object == nullptr || object->kind() != kind) [[unlikely]] {
        abortOnWrongKind(handle, kind);
    }
    return object;
}

template <class T>
T* as(const void* handle, Kind kind) {
    return static_cast<T*>(checkedKind(handle, kind));
}

// A handle for an object, to give to the core.
template <class Handle>
Handle handle(Object* object) {
    return reinterpret_cast<Handle>(object);
}

}  // namespace sim
