// Foundation's string concatenation, as the agent builds its tooltip.
#include <cstdio>
#include <cstdlib>

#include "agent/appkit_services.h"
#include "platform/sim/string.h"

namespace mac {

NSStringRef stringByAppendingString(NSStringRef string, NSStringRef other) {
    if (string == nullptr) {
        return nullptr;  // a message to nil answers nil
    }
    if (other == nullptr) {
        // The platform raises an invalid-argument exception here.
        std::fprintf(stderr, "sim: stringByAppendingString: with a nil argument\n");
        std::abort();
    }
    auto* joined = new sim::String(sim::stringFrom(string)->text() + sim::stringFrom(other)->text());
    joined->autorelease();
    return sim::stringHandle(joined);
}

}  // namespace mac
