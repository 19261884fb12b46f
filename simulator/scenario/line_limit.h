// The longest line a scenario may hold, in bytes: the reader refuses longer
// ones. Apart from the reader, so that whatever writes scenarios (the
// simulator's --update, halvorin-report on a Mac) keeps to the same bound.
#pragma once

#include <cstddef>

namespace simulator::scenario {

inline constexpr std::size_t kMaximumLineLength = 1 << 20;

}  // namespace simulator::scenario
