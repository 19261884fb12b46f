#include "tests/engine/fake_classifier.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

#include "device/cadmouse_classifier.h"

namespace halvorin::testing {

namespace {
// Fixed room, so that answering never allocates.
std::array<std::uint64_t, 8> cadMice{};
std::size_t cadMouseCount = 0;

std::vector<std::uint64_t>& queries() {
    static std::vector<std::uint64_t> asked = [] {
        std::vector<std::uint64_t> room;
        room.reserve(1024);
        return room;
    }();
    return asked;
}
}  // namespace

void setCadMice(std::initializer_list<std::uint64_t> senders) {
    if (senders.size() > cadMice.size()) {
        std::abort();
    }
    cadMouseCount = 0;
    for (std::uint64_t sender : senders) {
        cadMice[cadMouseCount++] = sender;
    }
}

const std::vector<std::uint64_t>& classifierQueries() { return queries(); }

void resetClassifier() {
    cadMouseCount = 0;
    queries().clear();
}

}  // namespace halvorin::testing

namespace halvorin {

bool isCadMouseSender(std::uint64_t senderID) {
    using namespace halvorin::testing;
    queries().push_back(senderID);
    return std::find(cadMice.begin(), cadMice.begin() + static_cast<std::ptrdiff_t>(cadMouseCount),
                     senderID) != cadMice.begin() + static_cast<std::ptrdiff_t>(cadMouseCount);
}

}  // namespace halvorin
