/*
 * Cuts text into pieces by white space, by affixes or by separators, mostly as views. White space
 * is judged by whole characters: `run_length` decodes forward from the start, while `trim_end`
 * steps back one character at a time and lets `trim_start` test it. `split_once` and `rsplit_once`
 * search for exact bytes and share `halves_around`. `split`, `split_lines` and `replace_all` loop
 * over `split_once`, going on with the second half until no separator is left.
 */
#include "support/text.h"

#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// The length of the leading run of white space, or of the leading run without any.
std::size_t run_length(std::string_view text, bool of_whitespace) {
  // `next` is already past the character that ends the run when the loop stops, so `length` trails
  // behind and keeps the end of the last character that belonged to it.
  std::size_t length = 0;
  for (std::size_t next = 0; next < text.size() && is_whitespace(next_char(text, next)) == of_whitespace;) {
    length = next;
  }
  return length;
}

std::optional<Halves> halves_around(std::string_view text, std::size_t position, std::size_t size) {
  if (position == kNotFound) return std::nullopt;
  return Halves(text.substr(0, position), text.substr(position + size));
}

}  // namespace

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::string_view trim_start(std::string_view text) { return text.substr(run_length(text, true)); }

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    // Finds where the last character begins. For "a" and U+00A0, bytes 61 C2 A0, the cut at 2
    // moves back to 1, so that C2 A0 is tested as one character.
    const std::string_view before = cut_at_char_boundary(text, text.size() - 1);
    if (!trim_start(text.substr(before.size())).empty()) break;
    text = before;
  }
  return text;
}

// Only whole repeats go: "ababc" without "ab" is "c". An empty pattern would match forever without
// shortening the text, hence the check for it.
std::string_view trim_start(std::string_view text, std::string_view pattern) {
  while (!pattern.empty() && text.starts_with(pattern)) text.remove_prefix(pattern.size());
  return text;
}

std::string_view trim_end(std::string_view text, std::string_view pattern) {
  while (!pattern.empty() && text.ends_with(pattern)) text.remove_suffix(pattern.size());
  return text;
}

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return std::nullopt;
  return text.substr(0, text.size() - suffix.size());
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  while (const auto halves = split_once(text, separator)) {
    pieces.push_back(halves->first);
    text = halves->second;
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  // The text starts with a word character at each turn, so no word is empty and the loop always
  // advances.
  for (text = trim_start(text); !text.empty(); text = trim_start(text.substr(words.back().size()))) {
    words.push_back(text.substr(0, run_length(text, false)));
  }
  return words;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (const auto halves = split_once(text, "\n")) {
    // One CR at most belongs to the line break: "a\r\r\n" gives "a\r".
    lines.push_back(strip_suffix(halves->first, "\r").value_or(halves->first));
    text = halves->second;
  }
  if (!text.empty()) lines.push_back(text);
  return lines;
}

std::optional<Halves> split_once(std::string_view text, std::string_view separator) {
  return halves_around(text, text.find(separator), separator.size());
}

std::optional<Halves> rsplit_once(std::string_view text, std::string_view separator) {
  return halves_around(text, text.rfind(separator), separator.size());
}

// The search goes on behind each match and never reads inserted text, so `to` may contain `from`.
// "aaa" with "aa" replaced by "b" is "ba".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  std::string replaced;
  while (const auto halves = split_once(text, from)) {
    replaced.append(halves->first).append(to);
    text = halves->second;
  }
  replaced += text;
  return replaced;
}

}  // namespace tarnwhisk::support
