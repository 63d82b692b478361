/*
 * Compiles, tests and prints the URL patterns of mocks, and reads named captures out of the
 * regular expression kind. Matching and capturing are separate passes: `matches` gives only a yes
 * or no, and `extract_captures` runs the expression again to get the groups.
 */
#include "types/url_pattern.h"

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/match.h"

namespace tarnwhisk::types {
namespace {

// The key of a named group in the captures: "__wc7" is the seventh wildcard, "7".
std::string_view capture_key(std::string_view name) {
  constexpr std::string_view kWildcard = "__wc";
  // The digits are required, so a group such as "__wcard" keeps its full name.
  if (name.starts_with(kWildcard) && support::is_all_digits(name.substr(kWildcard.size()))) {
    return name.substr(kWildcard.size());
  }
  return name;
}

bool is_repeatable_group(std::string_view name) { return name.size() > 4 && name.starts_with("__rp"); }

}  // namespace

Result<UrlPattern> UrlPattern::regex(std::string_view source) {
  return UrlPattern(Regex{TRY(support::Regex::compile(source))});
}

Result<UrlPattern> UrlPattern::glob(std::string_view glob) {
  return UrlPattern(Glob{TRY(support::Glob::compile(glob))});
}

// Tests exactly the text it is given. `path_only` is not consulted and an `HrefRegex` is searched
// like a `Regex`, so the caller must cut the query or build the absolute URL first.
bool UrlPattern::matches(std::string_view text) const {
  return support::match(
      kind_, [&](const Exact& exact) { return text == exact.text; },
      [&](const Prefix& prefix) { return text.starts_with(prefix.text); },
      [&](const Suffix& suffix) { return text.ends_with(suffix.text); },
      [&](const Regex& regex) { return regex.regex.is_match(text); },
      [&](const HrefRegex& regex) { return regex.regex.is_match(text); },
      [&](const Glob& glob) { return glob.glob.matches(text); });
}

std::optional<Captures> UrlPattern::extract_captures(std::string_view path) const {
  const auto* regex = as<Regex>();
  if (!regex) return std::nullopt;
  auto groups = regex->regex.captures(path);
  if (!groups) return std::nullopt;
  Captures captures;
  for (const auto& [name, text] : *groups) {
    // A group that took no part is dropped, and so is an empty repeatable one, which would
    // otherwise reach a handler as a present parameter. Other empty groups are kept with an empty
    // text.
    if (!text || (text->empty() && is_repeatable_group(name))) continue;
    captures.insert_or_assign(std::string(capture_key(name)), std::string(*text));
  }
  // None can therefore also mean that the path matched but left nothing to report; use `matches`
  // to decide whether it matched.
  if (captures.empty()) return std::nullopt;
  return captures;
}

std::string UrlPattern::debug_text() const {
  return support::match(
      kind_, [](const Exact& exact) { return fmt::format("Exact({})", debug_quote(exact.text)); },
      [](const Prefix& prefix) { return fmt::format("Prefix({})", debug_quote(prefix.text)); },
      [](const Suffix& suffix) { return fmt::format("Suffix({})", debug_quote(suffix.text)); },
      [](const Regex& regex) { return fmt::format("Regex({})", regex.regex.debug_text()); },
      [](const HrefRegex& regex) { return fmt::format("HrefRegex({})", regex.regex.debug_text()); },
      [](const Glob& glob) { return fmt::format("Glob({})", glob.glob.debug_text()); });
}

std::optional<std::pair<std::string_view, std::string_view>> UrlPattern::split_absolute_url(std::string_view text) {
  std::string_view rest;
  if (text.starts_with("https://")) {
    rest = text.substr(8);
  } else if (text.starts_with("http://")) {
    rest = text.substr(7);
  } else {
    return std::nullopt;
  }
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::pair{rest, std::string_view("/")};
  return std::pair{rest.substr(0, slash), rest.substr(slash)};
}

}  // namespace tarnwhisk::types
