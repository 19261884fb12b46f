// Foundation's string concatenation, as the agent builds its tooltip.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/appkit/appkit_calls.h"
#include "platform/sim/control/string.h"

namespace sim {

mac::NSStringRef appendedString(mac::NSStringRef string, mac::NSStringRef other) {
    if (string == nullptr) {
        return nullptr;  // a message to nil answers nil
    }
    if (other == nullptr) {
        // The platform raises an invalid-argument exception here.
        std::fprintf(stderr, "halvorin-sim: stringByAppendingString: with a nil argument\n");
        std::abort();
    }
    // Sized once: `a + b` would copy `a` and then grow the copy.
    const std::u16string& head = stringFrom(string)->text();
    const std::u16string& tail = stringFrom(other)->text();
    std::u16string text;
    text.reserve(head.size() + tail.size());
    text.append(head).append(tail);
    auto* joined = new String(std::move(text));
    joined->autorelease();
    return stringHandle(joined);
}

}  // namespace sim
