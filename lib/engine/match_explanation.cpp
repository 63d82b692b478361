// The explanation of an unmatched request. Each criterion is judged by the criterion's own test, the same one that
// matching runs, so the report can never disagree with the answer; what is added here is only the wording.

#include "engine/match_explanation.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "engine/mock_matcher.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/match.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::engine {
namespace {

using diagnostics::Criterion;
using diagnostics::CriterionOutcome;
using diagnostics::MatchAttempt;
using diagnostics::quote;
using types::HeaderMatchPattern;
using types::UrlPattern;

constexpr std::size_t kShownCharacters = 120;

// What every mock is judged against, worked out once for all of them.
class RequestFacts {
 public:
  explicit RequestFacts(const MatchRequest& request)
      : request_(request), query_(types::QueryMatcher::parse_query(request.query)) {
    if (request.body && !request.body->empty()) {
      // An empty body is treated like a missing one, so a body criterion reports "(no body)" for
      // both.
      body_ = request.body;
      // A body that does not parse is no error here; `body_json()` then returns null, and the JSON
      // and GraphQL criteria fail on that.
      if (auto parsed = json::parse(*body_)) body_json_ = *std::move(parsed);
    }
  }

  const MatchRequest& request() const { return request_; }
  const types::ParsedQuery& query() const { return query_; }
  // None when the request has an empty body.
  std::optional<std::string_view> body() const { return body_; }
  // None when the body is not JSON.
  const json::Value* body_json() const { return body_json_ ? &*body_json_ : nullptr; }

 private:
  // A reference, and `body_` is a view of the request's bytes, so the request must outlive these
  // facts.
  const MatchRequest& request_;
  types::ParsedQuery query_;
  std::optional<std::string_view> body_;
  std::optional<json::Value> body_json_;
};

// `show` of each item, in order, with `separator` between.
template <typename Items, typename Show>
std::string join_shown(const Items& items, std::string_view separator, Show show) {
  std::string joined;
  // Empty for the first item, so the separator only ever stands between two: "a" and "b" with " or
  // " give "a or b", and no items give an empty string.
  std::string_view before;
  for (const auto& item : items) {
    joined.append(before).append(show(item));
    before = separator;
  }
  return joined;
}

std::string request_line(const MatchRequest& request) {
  // A query that is present but empty is shown without its "?", just like a missing one.
  if (request.query && !request.query->empty()) {
    return fmt::format("{} {}?{}", request.method.name(), request.path, *request.query);
  }
  return fmt::format("{} {}", request.method.name(), request.path);
}

CriterionOutcome method_outcome(const types::RequestMatcher& matcher, const types::Method& method) {
  // Starts out as a match, because a mock that lists no methods accepts every one; the lines below
  // overwrite this when there is a list.
  CriterionOutcome outcome{Criterion::Method{}, "any method", std::string(method.name()), true};
  if (matcher.methods.empty()) return outcome;
  outcome.expected = join_shown(matcher.methods, ", ", [](const types::Method& allowed) { return allowed.name(); });
  outcome.matched = std::ranges::find(matcher.methods, method) != matcher.methods.end();
  return outcome;
}

// The text a pattern was built from.
std::string_view pattern_text(const UrlPattern& pattern) {
  // The view points into the pattern itself, so it must not be kept longer than the pattern.
  return support::match(
      pattern.kind(), [](const UrlPattern::Exact& exact) -> std::string_view { return exact.text; },
      [](const UrlPattern::Prefix& prefix) -> std::string_view { return prefix.text; },
      [](const UrlPattern::Suffix& suffix) -> std::string_view { return suffix.text; },
      [](const UrlPattern::Regex& regex) -> std::string_view { return regex.regex.source(); },
      [](const UrlPattern::HrefRegex& regex) -> std::string_view { return regex.regex.source(); },
      [](const UrlPattern::Glob& glob) -> std::string_view { return glob.glob.text(); });
}

std::string_view pattern_word(const UrlPattern& pattern) {
  // The generic last case takes both regex kinds. It would also take any kind added later, which
  // would then be reported as "regex" until it gets a case of its own.
  return support::match(
      pattern.kind(), [](const UrlPattern::Exact&) { return "exact"; },
      [](const UrlPattern::Prefix&) { return "prefix"; }, [](const UrlPattern::Suffix&) { return "suffix"; },
      [](const UrlPattern::Glob&) { return "glob"; }, [](const auto&) { return "regex"; });
}

CriterionOutcome url_outcome(const types::MockDefinition& mock, const RequestFacts& facts) {
  const MatchRequest& request = facts.request();
  const auto& patterns = mock.matcher.url_patterns;
  std::string expected = patterns.empty() ? "any url" : join_shown(patterns, " or ", [](const UrlPattern& pattern) {
    return fmt::format("{} {}", pattern_word(pattern), quote(pattern_text(pattern)));
  });
  // The actual side shows the path alone, although the test is also given the query and the
  // headers. An outcome can therefore depend on something that its text does not show.
  return {Criterion::Url{}, std::move(expected), quote(request.path),
          MockMatcher::matches_url(mock, request.path, request.query, &request.headers, std::nullopt)};
}

// How a header or query criterion reads: an exact value stands alone, without a kind word.
std::string value_expectation(const HeaderMatchPattern& pattern) {
  return support::match(
      pattern.test, [](const HeaderMatchPattern::Exact& exact) { return quote(exact.text); },
      [](const HeaderMatchPattern::Regex& regex) { return fmt::format("regex {}", quote(regex.regex.source())); },
      [](const HeaderMatchPattern::Present&) { return std::string("any value"); },
      [](const HeaderMatchPattern::Absent&) { return std::string("no value"); });
}

CriterionOutcome header_outcome(const types::HeaderMatcher& header, const types::HeaderMap& headers) {
  const auto value = headers.first(header.name);
  // The markers stand without quotation marks, which tells a missing header from one whose value
  // is literally "(absent)". Only the first value is shown, while the test below gets all the
  // headers.
  std::string actual = !value ? "(absent)" : !types::is_header_text(*value) ? "(non-utf8)" : quote(*value);
  return {Criterion::Header{header.name}, value_expectation(header.pattern), std::move(actual),
          header.matches(headers)};
}

CriterionOutcome query_outcome(const types::QueryMatcher& parameter, const types::ParsedQuery& query) {
  // The lookup serves only the wording; whether the criterion holds is decided by `matches` on the
  // whole parsed query.
  const std::string* value = support::lookup(query, parameter.name);
  return {Criterion::Query{parameter.name}, value_expectation(parameter.pattern), value ? quote(*value) : "(absent)",
          parameter.matches(query)};
}

std::string graphql_expectation(const types::GraphQLMatcher& graphql) {
  // Settles the text before the other fields are looked at, so whatever else the matcher holds is
  // not shown.
  if (graphql.any) return "any operation";
  // One piece for each field that is set, joined by " + ": an operation name GetUser with
  // introspection reads `operation "GetUser" + introspection`. A matcher with nothing set falls
  // back to "any operation".
  std::vector<std::string> pieces;
  if (graphql.operation_name) pieces.push_back(fmt::format("operation {}", quote(*graphql.operation_name)));
  if (graphql.operation_name_regex) {
    pieces.push_back(fmt::format("operation regex {}", quote(graphql.operation_name_regex->source())));
  }
  if (graphql.operation_type) {
    pieces.push_back(support::to_ascii_lower(fmt::format("type {}", operation_type_name(*graphql.operation_type))));
  }
  // Only the variable paths are listed, not the values expected at them.
  if (!graphql.variables.empty()) {
    // The map holds the paths in byte order already.
    pieces.push_back(fmt::format("variables {}", join_shown(graphql.variables, ", ", [](const auto& entry) {
                                   return std::string_view(entry.first);
                                 })));
  }
  if (graphql.introspection) pieces.emplace_back("introspection");
  return pieces.empty() ? "any operation" : support::join(pieces, " + ");
}

// Only the document is read for the name: "operationName" says what the client asked to run, not what it sent.
std::string graphql_actual(const json::Value* body) {
  const auto query = json::as_string(json::find(body, "query"));
  // The same text covers a body that is missing, not JSON or not an object, a document that is
  // absent, and, two lines below, an operation without a name. The actual side alone does not tell
  // these apart.
  if (!body || !body->is_object() || !query) return "(no operation)";
  const auto name = types::operation_name_from_query(*query);
  return name ? quote(*name) : "(no operation)";
}

CriterionOutcome graphql_outcome(const types::GraphQLMatcher& graphql, const RequestFacts& facts) {
  // Null when the request has no JSON body. The criterion then fails without its test being run,
  // even where the expectation reads "any operation".
  const json::Value* parsed = facts.body_json();
  return {Criterion::Graphql{}, graphql_expectation(graphql), graphql_actual(parsed),
          parsed && graphql.matches(facts.body(), parsed)};
}

std::string body_expectation(const types::BodyMatcher& body) {
  using types::BodyMatcher;
  return support::match(
      body.test,
      [](const BodyMatcher::Contains& contains) {
        // `quote` shortens each text on its own, so the joined line may be far longer than 120
        // characters. The JSON cases below are cut too, but carry no quotation marks around the
        // JSON.
        return fmt::format("contains {}", join_shown(contains.texts, " and ", quote));
      },
      [](const BodyMatcher::Regex& regex) { return fmt::format("regex {}", quote(regex.regex.source())); },
      [](const BodyMatcher::JsonPath& path) {
        return fmt::format("json path {} = {}", quote(path.path), diagnostics::cut(json::to_string(path.expected)));
      },
      [](const BodyMatcher::Json& whole) {
        return fmt::format("json equals {}", diagnostics::cut(json::to_string(whole.expected)));
      });
}

CriterionOutcome body_outcome(const types::BodyMatcher& criterion, const RequestFacts& facts) {
  // Preset to a failure for a request without a body: the criterion's test is not run, so even a
  // regex that accepts empty text fails here.
  CriterionOutcome outcome{Criterion::Body{}, body_expectation(criterion), "(no body)", false};
  const auto body = facts.body();
  if (!body) return outcome;
  // Bytes that are not valid UTF-8 are never copied into the report; five of them read "(5 bytes,
  // non-utf8)".
  outcome.actual = support::is_valid_utf8(*body) ? quote(*body) : fmt::format("({} bytes, non-utf8)", body->size());
  // A body that is not JSON fails a JSON criterion without being parsed again for each mock.
  outcome.matched = (!criterion.needs_json() || facts.body_json()) && criterion.matches(*body, facts.body_json());
  return outcome;
}

// Judges one mock on every criterion it has, without stopping at the first failure, since the
// report ranks near misses by how many criteria failed and passed. The attempt copies what it
// needs and keeps no reference to the mock.
MatchAttempt judge(const types::MockDefinition& mock, const RequestFacts& facts) {
  const types::RequestMatcher& matcher = mock.matcher;
  MatchAttempt attempt{.mock_id = std::string(mock.id),
                       .shared_segments = diagnostics::shared_path_segments(facts.request().path, matcher.url_patterns),
                       .priority = mock.priority,
                       .enabled = mock.enabled};
  auto& outcomes = attempt.outcomes;
  // Method and url are always there, GraphQL and body at most once each: a mock with one header
  // and two query criteria reserves 2 + 1 + 2 + 2 = 7.
  outcomes.reserve(2 + matcher.headers.size() + matcher.query.size() + 2);
  outcomes.push_back(method_outcome(matcher, facts.request().method));
  outcomes.push_back(url_outcome(mock, facts));
  for (const auto& header : matcher.headers) outcomes.push_back(header_outcome(header, facts.request().headers));
  for (const auto& parameter : matcher.query) outcomes.push_back(query_outcome(parameter, facts.query()));
  if (matcher.graphql) outcomes.push_back(graphql_outcome(*matcher.graphql, facts));
  if (matcher.body) outcomes.push_back(body_outcome(*matcher.body, facts));
  return attempt;
}

// The enabled mocks in answer order, then the disabled ones by priority, in registration order among equals.
// A once mock that another request holds is among the disabled ones, as it is to matching.
std::vector<SharedMock> evaluation_list(const MockRegistry& registry) {
  // Each mock is paired with its position among the disabled ones, which later settles ties in
  // priority.
  std::vector<std::pair<std::size_t, SharedMock>> disabled;
  support::StringSet disabled_ids;
  for (SharedMock& mock : registry.get_all_mocks_in_registration_order()) {
    if (mock->enabled) continue;
    // The id has to be noted before the next line moves the mock away.
    disabled_ids.insert(mock->id.str());
    disabled.emplace_back(disabled.size(), std::move(mock));
  }
  std::vector<SharedMock> mocks;
  for (const SharedMock& mock : *registry.get_enabled_mocks_arc()) {
    // The two lists come from separate calls to the registry. A mock found disabled in the first
    // is skipped here even if the second still holds it, so it is not reported twice.
    if (!disabled_ids.contains(mock->id.view())) mocks.push_back(mock);
  }
  // The priorities are swapped between the two sides but the positions are not, which puts high
  // priorities first and low positions first. Priorities 5, 9, 5 at positions 0, 1, 2 come out as
  // positions 1, 0, 2. Positions are unique, so no two entries compare equal and the sort need not
  // be stable.
  std::ranges::sort(disabled, [](const auto& left, const auto& right) {
    return std::tuple(right.second->priority, left.first) < std::tuple(left.second->priority, right.first);
  });
  for (auto& [position, mock] : disabled) mocks.push_back(std::move(mock));
  return mocks;
}

// The number of equal segments at the start of two paths that have lost their leading slashes.
std::size_t leading_equal_segments(std::string_view left, std::string_view right) {
  // Each round compares one segment and then strips it from both sides: "api/users/1" and
  // "api/users/2" agree twice, differ on the third and give 2.
  for (std::size_t count = 0;; ++count) {
    const std::size_t left_end = left.find('/');
    const std::size_t right_end = right.find('/');
    if (left.substr(0, left_end) != right.substr(0, right_end)) return count;
    // The segments just compared were equal, and at least one path ends with them, hence the one
    // added: "api" against "api/users" gives 1. Two empty paths also give 1, since their single
    // empty segments are equal.
    if (left_end == std::string_view::npos || right_end == std::string_view::npos) return count + 1;
    left.remove_prefix(left_end + 1);
    right.remove_prefix(right_end + 1);
  }
}

}  // namespace

namespace diagnostics {

std::string cut(std::string_view text) {
  const std::string_view shown = support::first_chars(text, kShownCharacters);
  std::string result(shown);
  // Both sizes are in bytes, yet the comparison is enough: the shown part is shorter exactly when
  // characters were left out. The mark comes on top of the 120 characters.
  if (shown.size() < text.size()) result += "…";
  return result;
}

std::string quote(std::string_view text) { return fmt::format("\"{}\"", cut(text)); }

std::size_t shared_path_segments(std::string_view path, std::span<const types::UrlPattern> patterns) {
  const std::string_view request_path = support::trim_start(path, "/");
  std::size_t most = 0;
  for (const UrlPattern& pattern : patterns) {
    std::string_view text = pattern_text(pattern);
    // Without a "?" the find gives npos and the whole text stays. "/api/users?id=1" is cut to
    // "/api/users" and shares 2 segments with "/api/users/7". The cut also falls at a "?" inside a
    // regular expression, so "/colou?r" is compared as "/colou".
    text = text.substr(0, text.find('?'));
    most = std::max(most, leading_equal_segments(support::trim_start(text, "/"), request_path));
  }
  return most;
}

}  // namespace diagnostics

// Parses the request once, then judges each mock against the same facts. The attempts must stay in
// the order of `evaluation_list`, because `summary` names the first match it meets.
diagnostics::MatchReport MockMatcher::explain(const MatchRequest& request) const {
  const RequestFacts facts(request);
  diagnostics::MatchReport report{.request_line = request_line(request)};
  const std::vector<SharedMock> mocks = evaluation_list(registry_);
  report.attempts.reserve(mocks.size());
  for (const SharedMock& mock : mocks) report.attempts.push_back(judge(*mock, facts));
  return report;
}

}  // namespace tarnwhisk::engine
