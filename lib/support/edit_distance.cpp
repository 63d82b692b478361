#include "support/edit_distance.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include "support/unicode.h"

namespace tarnwhisk::support {

std::size_t levenshtein_distance(std::string_view a, std::string_view b) {
  const std::u32string target = to_chars(b);

  // The distance from what has been seen of `a` to each prefix of `b`.
  std::vector<std::size_t> row(target.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (const char32_t character : to_chars(a)) {
    std::size_t diagonal = row[0]++;
    for (std::size_t column = 1; column < row.size(); ++column) {
      const std::size_t substituted = diagonal + (character == target[column - 1] ? 0 : 1);
      diagonal = std::exchange(row[column], std::min({substituted, row[column] + 1, row[column - 1] + 1}));
    }
  }
  return row.back();
}

}  // namespace tarnwhisk::support
