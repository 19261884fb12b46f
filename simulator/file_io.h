// Reading a scenario file whole, for --check and --update, which keep it.
// (A run streams it: scenario_stream.h. Replacing a file atomically:
// platform/sim/control/atomic_file.h.)
#pragma once

#include <optional>
#include <string>

namespace simulator {

// The file's bytes, read no further than just past the first line longer
// than a scenario may have (the reader then refuses that line), so that no
// file without line ends, such as /dev/zero, is read without end. nullopt
// with the reason (such as "No such file or directory") in `error`; also
// when a signal the simulator acts on interrupts the open or a read.
std::optional<std::string> readScenarioFile(const std::string& path, std::string& error);

}  // namespace simulator
