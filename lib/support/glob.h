// Glob patterns over whole texts, for URL criteria.
//
// "/" is not special: `*` and `?` cross it. `**` as a whole component matches any run of components, backslash
// escapes a character, `{a,b}` offers alternatives (an empty one is dropped) and `[a-z]`, `[!a]`, `[^a]` match one
// byte. Matching is case-sensitive, over bytes. A `Glob` is immutable; copies share the compiled form.

#pragma once

#include <string>
#include <string_view>

#include "error/error.h"
#include "support/regex.h"

namespace tarnwhisk::support {

class Glob {
 public:
  // Fails with a `Message` error "error parsing glob '{glob}': {reason}", the reason being one of
  // "unclosed character class; missing ']'", "invalid range; '{}' > '{}'",
  // "unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)",
  // "unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)" and "dangling '\'".
  static Result<Glob> compile(std::string_view glob);

  const std::string& text() const { return text_; }

  // Whether the whole of `text` matches.
  bool matches(std::string_view text) const { return regex_.is_match(text); }

  // The anchored expression it was translated into.
  const Regex& regex() const { return regex_; }

  // Names the glob text and its translation, for the debug output of patterns.
  std::string debug_text() const;

 private:
  Glob(std::string text, Regex regex) : text_(std::move(text)), regex_(std::move(regex)) {}

  std::string text_;
  Regex regex_;
};

}  // namespace tarnwhisk::support
