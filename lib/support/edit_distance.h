// How far apart two names are, for "did you mean" suggestions.

#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwhisk::support {

// The fewest insertions, deletions and substitutions of characters that turn `a` into `b`. Case counts.
std::size_t levenshtein_distance(std::string_view a, std::string_view b);

}  // namespace tarnwhisk::support
