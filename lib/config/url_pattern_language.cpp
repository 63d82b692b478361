/*
 * Turns the URL text of a mock into a matcher by trying its possible readings in a fixed order,
 * where the first that fits wins. A named prefix decides at once; otherwise Express-style
 * parameters are tested before globs, globs before regular expressions, and an exact path is what
 * remains. Express-style texts are rewritten into an anchored expression and compiled here, while
 * the other kinds are built by `UrlPattern`. Compile errors come back as a failed `Result` that
 * quotes the pattern.
 */
#include "config/url_pattern_language.h"

#include <array>

#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::config {
namespace {

using types::UrlPattern;

Result<UrlPattern> compile_regex(std::string_view shown, std::string_view source) {
  auto pattern = UrlPattern::regex(source);
  if (!pattern) return fail("Invalid regex pattern '{}': {}", shown, pattern.error());
  return pattern;
}

Result<UrlPattern> compile_glob(std::string_view glob) {
  auto pattern = UrlPattern::glob(glob);
  if (!pattern) return fail("Invalid glob pattern '{}': {}", glob, pattern.error());
  return pattern;
}

bool is_name_char(char32_t character) { return character == '_' || support::is_alphanumeric(character); }

// The parameter name that starts at `position`, which is moved past it.
std::string_view read_name(std::string_view text, std::size_t& position) {
  // Steps by whole characters, so a multi-byte letter is never cut. The name may be empty, in
  // which case `position` stays where it was.
  const std::size_t start = position;
  while (position < text.size()) {
    std::size_t next = position;
    if (!is_name_char(support::next_char(text, next))) break;
    position = next;
  }
  return text.substr(start, position - start);
}

// Also tells whether the text spells out a "?" of its own, rather than one that makes a parameter optional.
std::string express_expression(std::string_view text, bool& literal_question) {
  std::string out = "^";
  for (std::size_t position = 0; position < text.size();) {
    const char c = text[position];
    // "{", "*" and ":" are absent from this set because the branches below give them a meaning.
    if (std::string_view("$()+.?[\\]^|}").contains(c)) {
      literal_question |= c == '?';
      out += '\\';
      out += c;
      ++position;
    } else if (c == '*') {
      const bool double_star = position + 1 < text.size() && text[position + 1] == '*';
      out += double_star ? ".*" : "[^/]*";
      position += double_star ? 2 : 1;
    } else if (c == ':') {
      ++position;
      const std::string_view name = read_name(text, position);
      if (position < text.size() && text[position] == '?') {
        ++position;
        // The slash before an optional parameter becomes optional with it: "/users/:id?" gives
        // "^/users(/(?P<id>[^/]+))?$", which matches "/users" as well as "/users/7".
        if (out.ends_with('/')) {
          out.pop_back();
          out += fmt::format("(/(?P<{}>[^/]+))?", name);
        } else {
          out += fmt::format("(?P<{}>[^/]+)?", name);
        }
      } else {
        out += fmt::format("(?P<{}>[^/]+)", name);
      }
    } else if (c == '{') {
      ++position;
      const std::string_view name = read_name(text, position);
      // A missing closing brace is tolerated, and an empty name adds nothing to the expression.
      if (position < text.size() && text[position] == '}') ++position;
      if (!name.empty()) out += fmt::format("(?P<{}>[^/]+)", name);
    } else {
      out += c;
      ++position;
    }
  }
  out += '$';
  return out;
}

bool looks_like_regex(std::string_view text) {
  // Brackets and parentheses count only before the first "?", so "/items?ids[]=1" stays an exact
  // path.
  const std::string_view before_query = text.substr(0, text.find('?'));
  return text.starts_with('^') || text.ends_with('$') || contains_regex_escape(text) || before_query.contains('[') ||
         before_query.contains('(') || support::contains_any(text, {".+", ".*", "|"});
}

}  // namespace

Result<UrlPattern> parse_url_pattern(std::string_view text) {
  if (const auto rest = support::strip_prefix(text, "exact:")) return UrlPattern::exact(*rest);
  if (const auto rest = support::strip_prefix(text, "prefix:")) return UrlPattern::prefix(*rest);
  if (const auto rest = support::strip_prefix(text, "suffix:")) return UrlPattern::suffix(*rest);
  if (const auto rest = support::strip_prefix(text, "regex:")) return compile_regex(*rest, *rest);
  if (const auto rest = support::strip_prefix(text, "glob:")) return compile_glob(*rest);
  // A parameter is recognised only right after a slash, but once one is found, every ":" and "{"
  // in the text is read as the start of a parameter.
  if (support::contains_any(text, {"/:", "/{"})) {
    bool literal_question = false;
    auto compiled = support::Regex::compile(express_expression(text, literal_question));
    if (!compiled) return fail("Failed to convert Express-style pattern '{}' to regex: {}", text, compiled.error());
    // Only a pattern that spells out a "?" may be tried on the path and query together.
    return UrlPattern(UrlPattern::Regex{*std::move(compiled), !literal_question});
  }
  // A leading "^" keeps a single "*" from making a glob, so "^/a/.*" goes on to the regular
  // expression test; "**" makes a glob even then.
  if (text.contains("**") || (text.contains('*') && !text.starts_with('^'))) return compile_glob(text);
  if (looks_like_regex(text)) return compile_regex(text, text);
  return UrlPattern::exact(text);
}

Result<MatchUrl> parse_match_url(std::string_view text) {
  if (const auto absolute = UrlPattern::split_absolute_url(text)) {
    return MatchUrl{.authority = absolute->first, .pattern = TRY(parse_url_pattern(absolute->second))};
  }
  return MatchUrl{.authority = std::nullopt, .pattern = TRY(parse_url_pattern(text))};
}

bool contains_regex_escape(std::string_view text) {
  constexpr std::string_view kEscaped = "dDwWsSbB./[](){}+?*nrt";
  // A backslash that ends the text has nothing after it and does not count as an escape.
  for (std::size_t position = text.find('\\'); position != std::string_view::npos && position + 1 < text.size();
       position = text.find('\\', position + 1)) {
    if (kEscaped.contains(text[position + 1])) return true;
  }
  return false;
}

bool is_valid_http_method(std::string_view text) {
  return support::is_one_of(support::to_upper(text),
                            {"GET", "PUT", "POST", "HEAD", "PATCH", "TRACE", "DELETE", "OPTIONS", "CONNECT"});
}

}  // namespace tarnwhisk::config
