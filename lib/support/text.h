// Trimming, splitting and searching of UTF-8 text. Returned views point into the argument.

#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwhisk::support {

// Without Unicode white space at the ends.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Without any repeat of `pattern` at that end.
std::string_view trim_start(std::string_view text, std::string_view pattern);
std::string_view trim_end(std::string_view text, std::string_view pattern);

// The rest, when `text` has the affix.
std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix);
std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);

// The pieces between separators, empty ones included: "" gives one. `separator` must not be empty.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

// The runs between Unicode white space.
std::vector<std::string_view> split_whitespace(std::string_view text);

// The lines, without their LF or CR LF. A final line break starts no further line.
std::vector<std::string_view> split_lines(std::string_view text);

// What stands before and after the first, or the last, `separator`.
using Halves = std::pair<std::string_view, std::string_view>;
std::optional<Halves> split_once(std::string_view text, std::string_view separator);
std::optional<Halves> rsplit_once(std::string_view text, std::string_view separator);

// An empty `from` replaces nothing.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

template <typename Texts>
std::string join(const Texts& texts, std::string_view separator) {
  std::string joined;
  std::string_view before;
  for (const auto& text : texts) {
    joined.append(before).append(text);
    before = separator;
  }
  return joined;
}

// A list of words: a constant array or a braced list.
template <typename Words = std::initializer_list<std::string_view>>
constexpr bool is_one_of(std::string_view text, const Words& words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text == word; });
}

template <typename Words = std::initializer_list<std::string_view>>
constexpr bool contains_any(std::string_view text, const Words& words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.contains(word); });
}

template <typename Words = std::initializer_list<std::string_view>>
constexpr bool starts_with_any(std::string_view text, const Words& words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.starts_with(word); });
}

template <typename Words = std::initializer_list<std::string_view>>
constexpr bool ends_with_any(std::string_view text, const Words& words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return text.ends_with(word); });
}

}  // namespace tarnwhisk::support
