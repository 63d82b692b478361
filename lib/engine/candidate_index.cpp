#include "engine/candidate_index.h"

#include <algorithm>

#include "support/ascii.h"
#include "support/match.h"

namespace tarnwhisk::engine {
namespace {

// A fallback tests "path?query" too; whatever a pattern demands beyond a "?" may lie in the query.
std::string_view before_query(std::string_view text) { return text.substr(0, text.find('?')); }

bool is_plain_regex_char(char c) {
  return support::is_ascii(c) && !support::is_ascii_space(c) && !std::string_view("\\.[]()*+?{}^$|#").contains(c) &&
         c >= 0x20;
}

bool is_quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

std::string glob_literal_prefix(std::string_view glob) {
  const std::size_t end = glob.find_first_of("*?[]{},\\");
  return std::string(glob.substr(0, end));
}

void push_unique(std::vector<std::uint32_t>& positions, std::uint32_t position) {
  if (positions.empty() || positions.back() != position) positions.push_back(position);
}

}  // namespace

std::string regex_literal_prefix(std::string_view source) {
  // An alternation may leave the anchor behind ("^/a|/b"), so only a plain run after "^" counts.
  if (!source.starts_with('^') || source.contains('|')) return {};
  std::string literal;
  for (std::size_t position = 1; position < source.size();) {
    char next = 0;
    std::size_t length = 1;
    if (source[position] == '\\' && position + 1 < source.size() && support::is_ascii(source[position + 1]) &&
        !support::is_ascii_alnum(source[position + 1]) && source[position + 1] > 0x20) {
      next = source[position + 1];
      length = 2;
    } else if (is_plain_regex_char(source[position])) {
      next = source[position];
    } else {
      break;
    }
    // A repeated character is not certain to be there.
    if (position + length < source.size() && is_quantifier(source[position + length])) break;
    literal += next;
    position += length;
  }
  return literal;
}

RouteKeys RouteKeys::of(const types::RequestMatcher& matcher) {
  RouteKeys keys;
  keys.everywhere = matcher.url_patterns.empty();
  const auto add_prefix = [&](std::string_view prefix) {
    if (prefix.empty()) {
      keys.everywhere = true;
    } else {
      keys.prefixes.emplace_back(prefix);
    }
  };
  for (const types::UrlPattern& pattern : matcher.url_patterns) {
    using types::UrlPattern;
    support::match(
        pattern.kind(),
        [&](const UrlPattern::Exact& exact) {
          if (exact.text.contains('?')) {
            add_prefix(before_query(exact.text));
          } else {
            keys.exact.push_back(exact.text);
          }
        },
        [&](const UrlPattern::Prefix& prefix) { add_prefix(before_query(prefix.text)); },
        [&](const UrlPattern::Regex& regex) { add_prefix(before_query(regex_literal_prefix(regex.regex.source()))); },
        [&](const UrlPattern::Glob& glob) { add_prefix(glob_literal_prefix(glob.glob.text())); },
        [&](const auto&) { keys.everywhere = true; });
  }
  return keys;
}

void CandidateIndex::add(std::uint32_t position, const RouteKeys& keys) {
  if (keys.everywhere) {
    everywhere_.push_back(position);
    return;
  }
  for (const std::string& path : keys.exact) push_unique(exact_[path], position);
  for (const std::string& prefix : keys.prefixes) {
    push_unique(prefixes_[prefix], position);
    const auto at = std::ranges::lower_bound(prefix_lengths_, prefix.size());
    if (at == prefix_lengths_.end() || *at != prefix.size()) prefix_lengths_.insert(at, prefix.size());
  }
}

void CandidateIndex::candidates(std::string_view path, std::vector<std::uint32_t>& out) const {
  out.clear();
  std::size_t lists = 0;
  const auto take = [&](const std::vector<std::uint32_t>& positions) {
    if (positions.empty()) return;
    out.insert(out.end(), positions.begin(), positions.end());
    ++lists;
  };
  if (const auto* positions = support::lookup(exact_, path)) take(*positions);
  for (const std::size_t length : prefix_lengths_) {
    if (length > path.size()) break;
    if (const auto* positions = support::lookup(prefixes_, path.substr(0, length))) take(*positions);
  }
  take(everywhere_);
  if (lists > 1) {
    std::ranges::sort(out);
    out.erase(std::ranges::unique(out).begin(), out.end());
  }
}

}  // namespace tarnwhisk::engine
