/*
 * Decides whether one request's headers, query parameters and body meet the criteria of a mock.
 * Header and query criteria first reduce their input to an optional text, absent when the name was
 * not sent, and then share a single test on it. Body criteria work on the raw text or on its JSON,
 * which is parsed on demand when the caller brings none. JSON paths are cut into steps first and
 * then followed from the root, and any step that leads nowhere makes the criterion false.
 */
#include "types/criteria.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "json/reader.h"
#include "support/match.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::types {
namespace {

// A missing value fails `Exact` and `Regex`, so `Exact` with an empty text still requires the name
// to be present.
bool test_value(const HeaderMatchPattern& pattern, std::optional<std::string_view> value) {
  return support::match(
      pattern.test, [&](const HeaderMatchPattern::Exact& exact) { return value && *value == exact.text; },
      [&](const HeaderMatchPattern::Regex& regex) { return value && regex.regex.is_match(*value); },
      [&](const HeaderMatchPattern::Present&) { return value.has_value(); },
      [&](const HeaderMatchPattern::Absent&) { return !value.has_value(); });
}

// The caller stores the pair even when the result was cleared, so for "a=%FF" the parameter "a"
// still counts as present.
std::string decode_component(std::string_view text) {
  std::string decoded = support::percent_decode(text);
  if (!support::is_valid_utf8(decoded)) decoded.clear();
  return decoded;
}

std::optional<json::Value> parse_json(std::string_view body) {
  auto parsed = json::parse(body);
  if (!parsed) return std::nullopt;
  return *std::move(parsed);
}

using PathStep = std::variant<std::string_view, std::size_t>;

// Cuts "$.items[0].id" into the steps "items", 0 and "id". The keys are views into `path`, so the
// steps must not outlive its text.
std::vector<PathStep> path_steps(std::string_view path) {
  if (path.starts_with("$.")) {
    path.remove_prefix(2);
  } else if (path.starts_with('$')) {
    path.remove_prefix(1);
  }
  std::vector<PathStep> steps;
  std::size_t key_start = 0;
  const auto end_key = [&](std::size_t end) {
    // Empty keys are dropped: after "[0]" in "a[0].b" the dot ends a key of no length. The test
    // also keeps the subtraction from wrapping when `key_start` lies one past the end.
    if (end > key_start) steps.emplace_back(path.substr(key_start, end - key_start));
  };
  for (std::size_t position = 0; position < path.size(); ++position) {
    if (path[position] == '.') {
      end_key(position);
      key_start = position + 1;
    } else if (path[position] == '[') {
      end_key(position);
      const std::size_t close = path.find(']', position + 1);
      // An unclosed bracket runs to the end of the path, so "a[2" selects what "a[2]" does.
      const std::size_t content_end = close == std::string_view::npos ? path.size() : close;
      const std::string_view content = path.substr(position + 1, content_end - position - 1);
      if (const auto index = support::parse_integer<std::size_t>(content)) {
        steps.emplace_back(*index);
      }
      // Continuing from the closing bracket keeps dots inside the brackets from separating keys.
      position = content_end;
      key_start = content_end + 1;
    }
  }
  end_key(path.size());
  return steps;
}

}  // namespace

Result<HeaderMatcher> HeaderMatcher::regex(std::string_view name, std::string_view source) {
  // A source that does not compile returns its error from here, and no matcher is built.
  auto compiled = TRY(support::Regex::compile(source));
  // The name is stored as given. `HeaderMap::first` compares exactly with lowered names, so the
  // caller must pass it in lower case.
  return HeaderMatcher{std::string(name), {HeaderMatchPattern::Regex{std::move(compiled)}}};
}

bool HeaderMatcher::matches(const HeaderMap& headers) const {
  auto value = headers.first(name);
  // Only tests that read the text care whether it is well formed. A value with a control character
  // or broken UTF-8 fails them, yet still counts as sent for `Present` and `Absent`.
  const bool reads_value = std::holds_alternative<HeaderMatchPattern::Exact>(pattern.test) ||
                           std::holds_alternative<HeaderMatchPattern::Regex>(pattern.test);
  if (reads_value && value && !is_header_text(*value)) return false;
  return test_value(pattern, value);
}

ParsedQuery QueryMatcher::parse_query(std::optional<std::string_view> query) {
  ParsedQuery parsed;
  if (!query) return parsed;
  for (const std::string_view field : support::split(*query, "&")) {
    const auto halves = support::split_once(field, "=");
    if (!halves) continue;
    // Decoding comes after the splits, so an escaped separator stays part of its value: "a=1%262"
    // gives "1&2" for "a". For "a=1&a=2" the second assignment replaces the first.
    parsed.insert_or_assign(decode_component(halves->first), decode_component(halves->second));
  }
  return parsed;
}

bool QueryMatcher::matches(const ParsedQuery& query) const {
  const std::string* value = support::lookup(query, name);
  return test_value(pattern, value ? std::optional<std::string_view>(*value) : std::nullopt);
}

bool BodyMatcher::matches(std::string_view body, const json::Value* parsed) const {
  // Declared outside the lambda because the pointers used in the comparisons below lead into it.
  std::optional<json::Value> own;
  const auto json_body = [&]() -> const json::Value* {
    if (parsed) return parsed;
    own = parse_json(body);
    return own ? &*own : nullptr;
  };
  return support::match(
      test,
      [&](const Contains& contains) {
        // An empty list of texts accepts any body that is valid UTF-8.
        return support::is_valid_utf8(body) &&
               std::ranges::all_of(contains.texts, [&](const std::string& text) { return body.contains(text); });
      },
      [&](const Regex& regex) { return support::is_valid_utf8(body) && regex.regex.is_match(body); },
      [&](const JsonPath& json_path) {
        const json::Value* value = json_body();
        const json::Value* found = value ? json_path_lookup(*value, json_path.path) : nullptr;
        return found && *found == json_path.expected;
      },
      [&](const Json& whole) {
        const json::Value* value = json_body();
        return value && *value == whole.expected;
      });
}

// The result points into `value` and lives no longer than it does. A path without steps, such as
// "$", returns `value` itself.
const json::Value* json_path_lookup(const json::Value& value, std::string_view path) {
  const json::Value* current = &value;
  for (const PathStep& step : path_steps(path)) {
    current = support::match(
        step, [&](std::string_view key) { return json::find(*current, key); },
        [&](std::size_t index) -> const json::Value* {
          const json::Array* array = current->if_array();
          return array && index < array->size() ? &(*array)[index] : nullptr;
        });
    if (!current) return nullptr;
  }
  return current;
}

}  // namespace tarnwhisk::types
