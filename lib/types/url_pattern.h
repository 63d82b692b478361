// One URL criterion of a mock: an exact text, a prefix, a suffix, a regular expression (searched anywhere), a
// regular expression over absolute URLs, or a glob over the whole text.
//
// Patterns are immutable once built and tested from many threads at once; copies share the compiled forms.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "error/error.h"
#include "support/glob.h"
#include "support/regex.h"
#include "support/string_map.h"

namespace tarnwhisk::types {

// Capture name to captured text, in byte order of the names.
using Captures = support::SortedMap<std::string>;

class UrlPattern {
 public:
  struct Exact {
    std::string text;
  };
  struct Prefix {
    std::string text;
  };
  struct Suffix {
    std::string text;
  };
  struct Regex {
    support::Regex regex;
    // Made from a path syntax whose text has no literal "?": the query is never offered to it, so that a parameter
    // cannot take the query in.
    bool path_only = false;
  };
  // Tested only against absolute forms built from the `host` header, and yields no captures.
  struct HrefRegex {
    support::Regex regex;
  };
  struct Glob {
    support::Glob glob;
  };
  using Kind = std::variant<Exact, Prefix, Suffix, Regex, HrefRegex, Glob>;

  UrlPattern(Kind kind) : kind_(std::move(kind)) {}

  static UrlPattern exact(std::string_view text) { return UrlPattern(Exact{std::string(text)}); }
  static UrlPattern prefix(std::string_view text) { return UrlPattern(Prefix{std::string(text)}); }
  static UrlPattern suffix(std::string_view text) { return UrlPattern(Suffix{std::string(text)}); }
  // The error is the engine's or the glob matcher's own, unchanged.
  static Result<UrlPattern> regex(std::string_view source);
  static Result<UrlPattern> glob(std::string_view glob);

  const Kind& kind() const { return kind_; }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&kind_);
  }

  bool matches(std::string_view text) const;

  // The named groups of a `Regex` pattern on `path`: "__wc<digits>" groups under their digits, and "__rp" groups
  // that matched nothing left out. None when nothing matches or no named group took part.
  std::optional<Captures> extract_captures(std::string_view path) const;

  // As the list service shows it: `Exact("/users")`, `Regex(Regex("^/a"))`, `Glob(…)`.
  std::string debug_text() const;

  // Splits an "http://" or "https://" URL into its authority and its path ("/" when it has none). The views point into
  // `text`.
  static std::optional<std::pair<std::string_view, std::string_view>> split_absolute_url(std::string_view text);

 private:
  Kind kind_;
};

// `text` as a quoted debug string, as patterns show their texts.
using support::debug_quote;

}  // namespace tarnwhisk::types
