#include "simulator/messages.h"

#include <cerrno>
#include <cstring>

#include "simulator/descriptor_output.h"
#include "simulator/scenario/text_escape.h"

namespace simulator {

// One message is one write, so that nothing comes between its parts.
void Messages::complain(std::string_view what) {
    out_.flush();
    err_ << "halvorin-sim: " + scenario::escapedLineText(what) + '\n' << std::flush;
}

void Messages::report(const scenario::Diagnostic& diagnostic) {
    out_.flush();
    err_ << diagnostic.text() + '\n' << std::flush;
}

void Messages::passOn(const std::vector<std::string>& notices) {
    for (const std::string& notice : notices) {
        if (noticesGiven_.insert(notice).second) complain(notice);
    }
}

bool Messages::outputFailed() {
    const int reason = writeFailure(out_);
    if (reason == 0) return false;
    if (reason != EINTR && !outputFailureSaid_) {
        outputFailureSaid_ = true;
        complain(std::string("cannot write standard output: ") + std::strerror(reason));
    }
    return true;
}

}  // namespace simulator
