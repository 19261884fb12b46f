#pragma once

#include "platform/sim/control/string.h"

namespace sim {

// The one immortal string of a text, as the compiler's literals are one
// object per text: the same text always gives the same object.
String* internedString(const char* utf8);

}  // namespace sim
