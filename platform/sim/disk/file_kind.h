// What kind of file a mode says it is, as messages name it: "a directory",
// "a FIFO", "a symbolic link", ...
#pragma once

#include <sys/types.h>

namespace sim::disk {

const char* fileKindName(mode_t mode);

}  // namespace sim::disk
