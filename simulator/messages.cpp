#include "simulator/messages.h"

#include "simulator/scenario/text_escape.h"

namespace simulator {

void Messages::complain(std::string_view what) {
    out_.flush();
    err_ << "halvorin-sim: " << scenario::escapedLineText(what) << '\n';
}

void Messages::report(const scenario::Diagnostic& diagnostic) {
    out_.flush();
    err_ << diagnostic.text() << '\n';
}

void Messages::passOn(const std::vector<std::string>& notices) {
    for (const std::string& notice : notices) {
        if (noticesGiven_.insert(notice).second) complain(notice);
    }
}

}  // namespace simulator
