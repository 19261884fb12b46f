// halvorin-sim: the agent on a simulated macOS, driven by a scenario.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/descriptor_output.h"
#include "simulator/machine/simulated_platform.h"
#include "simulator/simulator_app.h"

namespace {

// A standard descriptor that the process was started without would be the
// next file it opens (the copy of a scenario from standard input, say), and
// the transcript or a message would then be written into that file. Each
// one that is closed is opened on /dev/null, the wrong way round (standard
// input for writing, the others for reading), so that using it fails as a
// closed one does ("Bad file descriptor") and is reported, instead of
// reading nothing or writing into nothing without a word.
bool openClosedStandardDescriptors() {
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (opened != descriptor) return false;  // opens take the lowest free descriptor
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!openClosedStandardDescriptors()) return 2;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // As much as the standard library's own stream buffers; standard
    // error, which carries messages only, is not buffered.
    simulator::DescriptorOutput outBuffer(STDOUT_FILENO, BUFSIZ);
    simulator::DescriptorOutput errBuffer(STDERR_FILENO, 0);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    const simulator::Streams streams{STDIN_FILENO, out, err};
    return simulator::runSimulator(arguments, simulator::machine::simulatedPlatform(), streams);
}
