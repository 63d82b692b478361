// Texts that match a field's pattern. A generated value that misses its field's regular expression is replaced by a
// text written from the pattern's syntax tree; compilations are shared by the whole process, one per pattern text.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/regex.h"
#include "support/regex_syntax.h"

namespace tarnwhisk::core::world::pattern {

// Writing stops once a text is longer than this many bytes.
inline constexpr std::size_t kMostBytes = 4096;

struct Compiled {
  std::optional<support::regex_syntax::Tree> tree;  // None when the pattern does not parse.
  std::optional<support::Regex> matcher;            // None when it cannot be built.
};

// The process's compilation of `pattern`, built on first use.
std::shared_ptr<const Compiled> compiled(std::string_view pattern);

// Whether the pattern matches anywhere in `text`; a pattern without a matcher matches every text.
bool matches(std::string_view pattern, std::string_view text);

// Appends a text that `node` matches, drawn from the thread's seeded stream. Open repetitions repeat at most `cap`
// times beyond their minimum; anchors and word boundaries are left to the caller to check.
void write_hir(const support::regex_syntax::Node& node, std::string& out, std::uint32_t cap);

}  // namespace tarnwhisk::core::world::pattern
