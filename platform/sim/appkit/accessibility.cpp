// The Accessibility trust of the agent's process, the system's prompt that
// asks the user to grant it, and the options dictionary the query takes.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/sim/appkit/accessibility_trust.h"
#include "platform/sim/appkit/appkit_calls.h"

#include "platform/accessibility.h"
#include "platform/sim/appkit/appkit_objects.h"
#include "platform/sim/control/journal.h"
#include "platform/sim/runtime/machine_state.h"
#include "platform/sim/control/property_values.h"
#include "platform/sim/control/string.h"

namespace sim {

namespace {

bool asksForPrompt(mac::CFDictionaryRef options) {
    if (options == nullptr) {
        return false;
    }
    const Object* value = dictionaryFrom(options)->find(stringFrom(mac::kAXTrustedCheckOptionPrompt)->text());
    const auto* flag = dynamic_cast<const Number*>(value);
    return flag != nullptr && flag->type() == Number::Type::boolean && flag->integer() != 0;
}

}  // namespace

void setTrusted(bool value) { machineState().trusted = value; }
bool trusted() { return machineState().trusted; }
std::size_t trustQueries() { return processState().trustQueries; }

bool queryTrust(mac::CFDictionaryRef options) {
    ++processState().trustQueries;
    if (!trusted() && asksForPrompt(options)) {
        Observation prompt{Observation::What::trustPrompt, {}, {}, {}, 0};
        Journal::instance().record(std::move(prompt));
    }
    return trusted();
}

mac::CFDictionaryRef newOptionsDictionary(const mac::CFTypeRef* objects, const mac::NSStringRef* keys,
                                          mac::NSUInteger count) {
    auto* dictionary = new Dictionary;
    for (mac::NSUInteger i = 0; i < count; ++i) {
        if (objects[i] == nullptr || keys[i] == nullptr) {
            // The platform raises on a nil key or value.
            std::fprintf(stderr, "halvorin-sim: dictionaryWithObjects: with a nil key or value\n");
            std::abort();
        }
        // A later entry for the same key wins, as in the platform's dictionaries.
        dictionary->set(stringFrom(keys[i]), objectFrom(objects[i]));
    }
    dictionary->autorelease();
    return handle<mac::CFDictionaryRef>(dictionary);
}

}  // namespace sim
