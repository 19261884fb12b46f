// Core Foundation's and the Objective-C runtime's calls, thin over the object
// model and its ledger in runtime/ and the strings in values/.
#include "platform/core_foundation.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sim/control/object.h"
#include "platform/sim/control/string.h"
#include "platform/sim/values/interned_string.h"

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

NSStringRef constantString(const char* utf8) { return sim::stringHandle(sim::internedString(utf8)); }

}  // namespace mac
