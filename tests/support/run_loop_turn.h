// An autorelease pool open as in one turn of the run loop, for tests that
// call the platform outside one: what it autoreleases lives until the turn
// ends.
#pragma once

#include <optional>

#include "platform/core_foundation.h"

namespace halvorin::testing {

class RunLoopTurn {
public:
    // Opens the turn's pool.
    void begin() { pool_.emplace(); }
    // Ends the turn: drains its pool. Nothing is open until the next begin.
    void end() { pool_.reset(); }
    // Ends the turn and begins the next.
    void next() {
        end();
        begin();
    }

private:
    std::optional<mac::AutoreleasePool> pool_;
};

}  // namespace halvorin::testing
