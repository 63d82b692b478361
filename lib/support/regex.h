// Regular expressions over request input, in linear time.
//
// A pattern is read by our own parser, which accepts the syntax that mock files and JavaScript use ("(?P<n>…)" and
// "(?<n>…)" groups, inline flags such as "(?i)", "\uXXXX", "\/", Unicode "\w \d \s", counts above 1000) and refuses a
// group name given twice. The parsed tree is then compiled by the engine; its syntax is never exposed. Matching is
// case-sensitive and Unicode-aware unless the pattern says otherwise.
//
// A `Regex` is immutable and cheap to copy: copies share the compiled form, and any number of threads may match with
// it at once. Large patterns are compiled on first use, not when they are read.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::support {

namespace regex_syntax {
struct Node;
struct Tree;
}  // namespace regex_syntax

// One named group of a match: the group's name and what it matched, if it took part.
struct RegexCapture {
  std::string_view name;
  std::optional<std::string_view> text;
};

class Regex {
 public:
  // Fails with a `Message` error that describes the fault, such as "missing closing )" or
  // "duplicate capture group name `id`". Callers put the pattern around it.
  static Result<Regex> compile(std::string_view pattern);

  // The same over bytes rather than characters: `.` and a class take one byte, and the text need not be UTF-8.
  static Result<Regex> compile_bytes(std::string_view pattern);

  // The text it was compiled from, as written.
  const std::string& source() const;

  // Whether a match is found anywhere in `text`. The search stops at the first one.
  bool is_match(std::string_view text) const;

  // The named groups of the leftmost match, in group order; none when nothing matches. The views point into `text`.
  std::optional<std::vector<RegexCapture>> captures(std::string_view text) const;

  // The names of the named groups, in group order.
  std::vector<std::string_view> group_names() const;

  // The syntax tree, for those that generate text from a pattern.
  const regex_syntax::Node& syntax() const;

  // "Regex(\"…\")": the source quoted as a debug string.
  std::string debug_text() const;

 private:
  struct Compiled;
  explicit Regex(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  static Result<Regex> from_tree(std::string_view pattern, regex_syntax::Tree&& tree);

  std::shared_ptr<const Compiled> compiled_;
};

// `literal` with every character that the syntax gives a meaning escaped, so that it matches only itself.
std::string regex_escape(std::string_view literal);

// `text` between double quotes, as debug texts show it: a backslash before each quote and backslash, the escapes \n,
// \r, \t and \0, \u{..} in hexadecimal for the other controls, and \x.. for a byte that is not part of UTF-8.
std::string debug_quote(std::string_view text);

}  // namespace tarnwhisk::support
