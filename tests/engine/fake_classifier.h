// The classifier as the engine tests see it: the tests say which sender IDs
// are CadMice, and every question the engine asks is recorded.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace halvorin::testing {

// Replaces the set of senders the classifier accepts.
void setCadMice(std::initializer_list<std::uint64_t> senders);
// Every sender ID asked about since the last reset, in order.
const std::vector<std::uint64_t>& classifierQueries();
// No CadMice and no questions.
void resetClassifier();

}  // namespace halvorin::testing
