// Heap allocations made through operator new in this program: the bench
// binaries replace the global allocation functions, so every allocation of
// the core and of the simulated platform passes through the count.
#pragma once

#include <cstddef>

namespace bench {

// Allocations since the program started; never reset.
std::size_t allocationsSoFar();

}  // namespace bench
