// The simulated platform's object model: every object the simulated macOS
// hands to the agent is a sim::Object with a reference count, entered in a
// ledger that tests read to prove that nothing leaks and nothing is released
// once too often.
//
// Objects belong either to the agent process or to the machine (the values
// of the registry's entries). When the simulated process ends, everything it
// still owns is reclaimed, as a kernel would, and the references it held to
// the machine's objects vanish. Objects that stand for the system's own
// constants (constant strings, the boolean constants, shared singletons) are
// immortal and counted by nobody.
//
// An object whose last reference goes is destroyed (it lets go of whatever it
// held) but its memory is not given back: a tombstone stays in its place, so
// that a release too many finds it and is counted instead of reaching freed
// memory, and any other use of it stops with a message, as messaging a freed
// object crashes on a Mac. Tombstones are reclaimed when the process ends.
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
    count_,  // not a kind: the number of kinds
    // Not a kind either: what an object is once its last reference has gone.
    released,
};

const char* kindName(Kind kind);

class Object {
public:
    explicit Object(Kind kind);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    // What a tombstone was before its last release; a live object's kind.
    Kind originalKind() const { return formerKind_; }
    // Immortal objects (constant strings, shared singletons) ignore retain
    // and release and are not counted as outstanding.
    bool immortal() const { return immortal_; }
    void makeImmortal();

    // The process's references: CFRetain and CFRelease, and the containers
    // the process owns. A release when the process holds no reference is
    // counted as the crash it would be, and changes nothing.
    void retain() {
        if (immortal_) {
            return;
        }
        // Only a tombstone has no reference at all.
        if (retainCount_ == 0) [[unlikely]] {
            abortOnRetainAfterRelease();
        }
        ++retainCount_;
    }
    // Inline (below), as retain is: the containers on the press's path
    // retain and release every value they hold.
    void release();
    // Hands one reference to the innermost autorelease pool. With no pool in
    // place the object leaks, and the ledger records the fault.
    Object* autorelease();
    // Every reference, the platform's own included, as CFGetRetainCount
    // counts them.
    long retainCount() const { return retainCount_; }

    // References the platform holds itself, which the process never gives
    // back: the port table's on a tap until it is invalidated, a run loop's
    // on the sources it serves, the registry's on its property values.
    void retainForPlatform();
    void releaseForPlatform();

    // The creator's one reference becomes the machine's own: the object
    // belongs to the machine from now on, outlives any process, and counts
    // as outstanding only while the process holds references to it. When
    // the machine lets go of it while the process still holds some, it is
    // the process's like any other.
    void handToMachine();
    bool machineOwned() const { return machine_; }

protected:
    // The process gave back its last reference while the platform still
    // holds some. Nothing happens by default.
    virtual void processReferencesGone() {}

private:
    friend class Ledger;
    friend class Tombstone;
    struct BuriedTag {};
    // A tombstone for an object of that kind; not in the ledger.
    Object(BuriedTag, Kind former);
    [[noreturn]] void abortOnRetainAfterRelease() const;
    void lastProcessReferenceGone();
    // Destroys the object and leaves its tombstone in its memory.
    void bury();

    Kind kind_;
    // What a tombstone was, for the message of a use after the last release.
    Kind formerKind_;
    bool immortal_ = false;
    bool machine_ = false;
    std::uint32_t platformReferences_ = 0;
    long retainCount_ = 1;
    std::size_t ledgerSlot_ = 0;
};

// What is left of an object once its last reference has gone: it answers a
// release by counting it, and no kind check lets it through.
class Tombstone final : public Object {
public:
    explicit Tombstone(Kind former) : Object(BuriedTag{}, former) {}
};

// Every live object, by kind, and the tombstones of the current process.
class Ledger {
public:
    static Ledger& instance();

    // Live objects that are not immortal, in all or of one kind: every
    // object of the process, and the machine's objects the process holds
    // references to (counted when asked: a property copy takes and gives
    // back a reference to each of its values, and that stays cheap).
    std::size_t outstanding() const;
    std::size_t outstanding(Kind kind) const;
    // Objects autoreleased with no pool in place (each one a leak).
    std::size_t autoreleasedWithoutPool() const { return withoutPool_; }
    // Releases of an object the process held no reference to, a tombstone's
    // included (each one a crash on the real platform).
    std::size_t overReleased() const { return overReleased_; }
    // "kind: n" for each kind with outstanding objects, for test messages.
    std::string describe() const;

    // Destroys every object of the process at once, as the end of a process
    // does, drops the references the process held to the machine's objects
    // and its pending autorelease pools, and frees the tombstones. The fault
    // counters are kept, so that a harness sees the faults of every process
    // it ran.
    void reclaimAll();
    // The fault counters back at zero, as on a machine that has just booted.
    void forgetFaults();

    // Whether reclaimAll is under way; releases are then ignored, since the
    // objects they would reach are going anyway.
    bool reclaiming() const { return reclaiming_; }

    // Tombstones kept at most: the memory of the objects that died last.
    // When more die, the oldest tombstone is freed, so that a long run keeps
    // a bounded amount; a release that comes later than this many deaths
    // after the last one reaches freed memory, which the sanitizer build
    // reports.
    static constexpr std::size_t kTombstonesKept = 4096;
    std::size_t tombstones() const { return buriedCount_; }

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
    // Whether the object is among those byKind_ counts: the process's own.
    static bool isCounted(const Object* object) { return !object->immortal_ && !object->machine_; }
    void counted(const Object* object) { ++byKind_[static_cast<std::size_t>(object->kind_)]; }
    void uncounted(const Object* object) { --byKind_[static_cast<std::size_t>(object->kind_)]; }
    void forgetMachineObject(Object* object);
    void keepTombstone(Tombstone* tombstone, void* allocation);
    void freeTombstones();

    std::vector<Object*> live_;
    std::vector<std::size_t> freeSlots_;
    // The process's live objects, by kind.
    std::size_t byKind_[static_cast<std::size_t>(Kind::count_)] = {};
    // The machine's objects, which are outstanding while the process holds
    // references to them.
    std::vector<Object*> machineObjects_;
    std::size_t withoutPool_ = 0;
    std::size_t overReleased_ = 0;
    bool reclaiming_ = false;
    std::vector<Object*> pooled_;
    // Where each open pool begins in pooled_, innermost at poolDepth_ - 1;
    // sized ahead, so that opening a pool allocates nothing.
    std::vector<std::size_t> poolMarks_;
    std::size_t poolDepth_ = 0;
    // The tombstones, oldest first from buriedFirst_, in a ring sized ahead
    // so that a death on the event-tap callback allocates nothing. Each with
    // the start of the memory it sits in (that of the whole object that
    // died).
    static_assert((kTombstonesKept & (kTombstonesKept - 1)) == 0, "the ring's index wraps by a mask");
    struct Buried {
        Tombstone* tombstone;
        void* allocation;
    };
    std::vector<Buried> buried_;
    std::size_t buriedFirst_ = 0;
    std::size_t buriedCount_ = 0;
};

// Made at first use (static constructors make objects too) and never
// destroyed: objects may outlive static destruction at exit. Like the rest of
// the simulated machine, used from one thread at a time.
inline Ledger& Ledger::instance() {
    static Ledger* const ledger = new Ledger;
    return *ledger;
}

inline void Object::release() {
    Ledger& ledger = Ledger::instance();
    if (ledger.reclaiming_ || immortal_) {
        return;
    }
    if (retainCount_ <= static_cast<long>(platformReferences_)) [[unlikely]] {
        // The process holds no reference (a tombstone holds none at all):
        // on the real platform this release would free the object under
        // whoever else holds it, or crash.
        ++ledger.overReleased_;
        return;
    }
    // The machine's objects need nothing when the process lets go of them.
    if (--retainCount_ == static_cast<long>(platformReferences_) && !machine_) {
        lastProcessReferenceGone();
    }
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
