// Runs one input path N times, for bench/count-instructions: under
// `valgrind --tool=callgrind --toggle-collect=<the path's function>` only
// the instructions inside the callback (or the floor function) are counted.
//
//   instruction_driver PATH N
//
// The warm-up calls are counted too, and then thrown away: the counters are
// zeroed once they are done, so what callgrind reports is N calls exactly.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <valgrind/callgrind.h>

#include "bench/input_paths.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: instruction_driver PATH N\npaths:\n");
    for (const bench::PathInfo& info : bench::kPaths) {
        std::fprintf(stderr, "  %-20s %s\n", info.name, info.what);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return usage();
    }
    const std::optional<bench::Path> path = bench::pathNamed(argv[1]);
    char* end = nullptr;
    const long iterations = std::strtol(argv[2], &end, 10);
    if (!path || end == argv[2] || *end != '\0' || iterations <= 0) {
        return usage();
    }

    bench::InputPathRig rig(*path);
    for (int warmUp = 0; warmUp < 16; ++warmUp) {
        rig.prepare();
        rig.run();
    }
    if (!rig.didItsWork()) {
        std::fprintf(stderr, "instruction_driver: %s did not take the branch it stands for\n", argv[1]);
        return 1;
    }

    CALLGRIND_ZERO_STATS;
    for (long i = 0; i < iterations; ++i) {
        rig.prepare();
        rig.run();
    }
    return 0;
}
