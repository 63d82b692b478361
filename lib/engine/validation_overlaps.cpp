// The last step of a validation: the collection compiled as the server would, and the pairs of compiled mocks that
// may answer the same request.

#include <utility>

#include "config/mock_compilation.h"
#include "engine/validation_steps.h"
#include "support/string_map.h"
#include "template/engine.h"

namespace tarnwhisk::engine {
namespace {

using types::UrlPattern;

// Whether a pattern may match the exact text `text`.
bool may_match_text(const UrlPattern& pattern, std::string_view text) {
  // An `HrefRegex` is not tested and counts as a match, so a doubtful pair is reported rather than
  // missed. A new kind of pattern needs its own branch: without one the lambda would reach its end
  // without returning a value.
  return std::visit(
      [&](const auto& kind) -> bool {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, UrlPattern::Exact>) return kind.text == text;
        if constexpr (std::is_same_v<Kind, UrlPattern::Prefix>) return text.starts_with(kind.text);
        if constexpr (std::is_same_v<Kind, UrlPattern::Suffix>) return text.ends_with(kind.text);
        if constexpr (std::is_same_v<Kind, UrlPattern::Regex>) return kind.regex.is_match(text);
        if constexpr (std::is_same_v<Kind, UrlPattern::HrefRegex>) return true;
        if constexpr (std::is_same_v<Kind, UrlPattern::Glob>) return kind.glob.matches(text);
      },
      pattern.kind());
}

// Symmetric; only an exact text is tested against the other side, and two prefixes or two suffixes against each
// other. Every other pairing is assumed to overlap.
bool may_overlap(const UrlPattern& a, const UrlPattern& b) {
  // Exact texts come first because they can be tested against a pattern of any kind; two exact
  // patterns overlap when their texts are equal.
  if (const auto* exact = a.as<UrlPattern::Exact>()) return may_match_text(b, exact->text);
  if (const auto* exact = b.as<UrlPattern::Exact>()) return may_match_text(a, exact->text);
  const auto* prefix_a = a.as<UrlPattern::Prefix>();
  const auto* prefix_b = b.as<UrlPattern::Prefix>();
  // Two prefixes meet when one begins the other: "/api" and "/api/v1" overlap, "/api" and "/users"
  // do not. Suffixes below work the same way from the end. A prefix and a suffix fall through to
  // true, as "/api/x.json" meets both "/api" and ".json".
  if (prefix_a && prefix_b)
    return prefix_a->text.starts_with(prefix_b->text) || prefix_b->text.starts_with(prefix_a->text);
  const auto* suffix_a = a.as<UrlPattern::Suffix>();
  const auto* suffix_b = b.as<UrlPattern::Suffix>();
  if (suffix_a && suffix_b) return suffix_a->text.ends_with(suffix_b->text) || suffix_b->text.ends_with(suffix_a->text);
  return true;
}

bool methods_overlap(const types::RequestMatcher& a, const types::RequestMatcher& b) {
  // A matcher that lists no methods sets no limit, so it overlaps with any list.
  if (a.methods.empty() || b.methods.empty()) return true;
  return std::ranges::any_of(
      a.methods, [&](const types::Method& method) { return std::ranges::find(b.methods, method) != b.methods.end(); });
}

bool urls_overlap(const types::RequestMatcher& a, const types::RequestMatcher& b) {
  // As with methods, an empty list leaves the URL open. Otherwise the patterns of a matcher count
  // as alternatives, and one overlapping pair is enough.
  if (a.url_patterns.empty() || b.url_patterns.empty()) return true;
  return std::ranges::any_of(a.url_patterns, [&](const UrlPattern& one) {
    return std::ranges::any_of(b.url_patterns, [&](const UrlPattern& other) { return may_overlap(one, other); });
  });
}

bool names_operation_type(const types::GraphQLMatcher& matcher, types::GraphQLOperationType type) {
  // False when the matcher names no operation type, since an empty optional never equals a value.
  return matcher.operation_type == type;
}

bool graphql_exclusive(const types::GraphQLMatcher& a, const types::GraphQLMatcher& b) {
  using types::GraphQLOperationType;
  // Each test needs something set on both sides; a field left unset rules nothing out. A query
  // against a mutation ends here, while a mutation against a matcher without a type goes on to the
  // tests below.
  if (a.operation_type && b.operation_type && *a.operation_type != *b.operation_type) return true;
  const auto introspection_against_write = [](const types::GraphQLMatcher& one, const types::GraphQLMatcher& other) {
    return one.introspection && (names_operation_type(other, GraphQLOperationType::Mutation) ||
                                 names_operation_type(other, GraphQLOperationType::Subscription));
  };
  // The lambda looks at one direction, so it is asked both ways to keep the answer independent of
  // the order of the mocks.
  if (introspection_against_write(a, b) || introspection_against_write(b, a)) return true;
  if (a.operation_name && b.operation_name && *a.operation_name != *b.operation_name) return true;
  const auto introspection_against_operation = [](const types::GraphQLMatcher& one,
                                                  const types::GraphQLMatcher& other) {
    // A matcher for introspection is taken to exclude one that names an operation, unless that one
    // asks for introspection as well.
    return one.introspection && other.operation_name && !other.introspection;
  };
  return introspection_against_operation(a, b) || introspection_against_operation(b, a);
}

bool graphql_overlap(const types::RequestMatcher& a, const types::RequestMatcher& b) {
  // A mock without GraphQL criteria, or one that takes any operation, cannot be told apart from
  // the other by them. This also guards the dereferences below.
  if (!a.graphql || !b.graphql || a.graphql->any || b.graphql->any) return true;
  return !graphql_exclusive(*a.graphql, *b.graphql);
}

bool body_overlap(const types::RequestMatcher& a, const types::RequestMatcher& b) {
  // Null for a mock without a body matcher or with another kind of body test; a null on either
  // side counts as an overlap.
  const auto* path_a = a.body ? std::get_if<types::BodyMatcher::JsonPath>(&a.body->test) : nullptr;
  const auto* path_b = b.body ? std::get_if<types::BodyMatcher::JsonPath>(&b.body->test) : nullptr;
  return !path_a || !path_b || path_a->path == path_b->path;
}

// An exact value against another, or presence against absence, on the same name: no request meets both.
bool criteria_exclude(const types::HeaderMatchPattern& a, const types::HeaderMatchPattern& b) {
  using Pattern = types::HeaderMatchPattern;
  const auto* exact_a = std::get_if<Pattern::Exact>(&a.test);
  const auto* exact_b = std::get_if<Pattern::Exact>(&b.test);
  if (exact_a && exact_b) return exact_a->text != exact_b->text;
  const auto present_against_absent = [](const Pattern& one, const Pattern& other) {
    return std::holds_alternative<Pattern::Present>(one.test) && std::holds_alternative<Pattern::Absent>(other.test);
  };
  return present_against_absent(a, b) || present_against_absent(b, a);
}

template <typename Criterion>
bool criteria_overlap(const std::vector<Criterion>& a, const std::vector<Criterion>& b) {
  // A request has to meet all criteria of a mock, so one contradiction on a shared name separates
  // the two: `x-env` exactly "a" against exactly "b". A name that one side alone mentions
  // separates nothing.
  for (const Criterion& one : a) {
    for (const Criterion& other : b) {
      if (one.name == other.name && criteria_exclude(one.pattern, other.pattern)) return false;
    }
  }
  return true;
}

bool may_answer_alike(const types::MockDefinition& a, const types::MockDefinition& b) {
  // Mocks of different scopes, and pairs with a `once` mock, are never reported.
  if (a.scope != b.scope || a.once || b.once) return false;
  const types::RequestMatcher& one = a.matcher;
  const types::RequestMatcher& other = b.matcher;
  // One criterion that no request can meet for both mocks is enough to part them, so the chain
  // stops at the first that does not overlap.
  return methods_overlap(one, other) && urls_overlap(one, other) && graphql_overlap(one, other) &&
         body_overlap(one, other) && criteria_overlap(one.headers, other.headers) &&
         criteria_overlap(one.query, other.query);
}

// Pairs grow with the square of the mocks: thousands of recorded requests of one URL would make tens of millions of
// warnings. The first hundred thousand already show what to change.
constexpr std::size_t kMostOverlapWarnings = 100'000;

void warn_overlaps(const std::vector<types::MockDefinition>& definitions, std::string_view content,
                   ValidationResult& result) {
  // Counts the warnings of this call, not those already in `result`. Both loops test it, so that
  // reaching the limit ends the whole search: 447 mocks that all overlap make 99,681 pairs and are
  // reported in full, 448 would make 100,128 and are cut off.
  std::size_t warned = 0;
  for (std::size_t one = 0; one < definitions.size() && warned < kMostOverlapWarnings; ++one) {
    const types::MockDefinition& a = definitions[one];
    // Every warning of `a` points at the same line; the source is searched once for it.
    std::optional<std::optional<std::size_t>> line;
    // Starting after `one` visits each pair once and never sets a mock against itself.
    for (std::size_t other = one + 1; other < definitions.size() && warned < kMostOverlapWarnings; ++other) {
      const types::MockDefinition& b = definitions[other];
      if (!may_answer_alike(a, b)) continue;
      ++warned;
      // The outer optional tells whether the search was made, the inner one whether it found the
      // id. An id that is not in the source is therefore not searched for again, and a mock
      // without overlaps costs no search.
      if (!line) line = find_line_number(content, a.id.view());
      result.warnings.push_back({
          .error_type = WarningType::OverlappingPatterns,
          .message = fmt::format("Mocks '{}' and '{}' may have overlapping patterns (priority: {} vs {})", a.id, b.id,
                                 a.priority, b.priority),
          .suggestion = "Assign different priorities to control which mock matches first",
          .mock_id = fmt::format("{} and {}", a.id, b.id),
          .line_number = *line,
      });
    }
  }
}

// The loader refuses a collection whose body templates do not compile; those made from `states` only exist once the
// machine binding has been lowered, so they are checked on the compiled mocks.
void check_state_templates(const config::MockCollectionConfig& collection,
                           const std::vector<types::MockDefinition>& definitions, ValidationResult& result) {
  // Used as a set of ids; the stored value is never read.
  support::StringMap<bool> with_states;
  for (const config::MockConfig& mock : collection.mocks) {
    if (mock.when && mock.states) with_states.insert_or_assign(mock.id.str(), true);
  }
  for (const types::MockDefinition& definition : definitions) {
    // The id is the link between a compiled mock and its configuration, so a definition whose id
    // is not among those collected is left alone.
    if (!with_states.contains(definition.id.view())) continue;
    const auto* body = std::get_if<types::BodySource::Template>(&definition.response.body.source);
    if (!body) continue;
    // The template is checked without being rendered. A failure becomes an error and the loop goes
    // on, so every faulty template is reported in one run.
    if (auto valid = templates::validate_template(body->text); !valid) {
      result.errors.push_back({
          .error_type = ErrorType::TemplateError,
          .message = fmt::format("Template validation failed: {}", valid.error().display()),
          .suggestion = "Check template syntax: variables use {{ var }}, control flow uses {% if %}",
          .mock_id = definition.id.str(),
      });
    }
  }
}

}  // namespace

// The task borrows `collection`, `content` and `result` while it waits for the compilation, so the
// caller must keep them alive until it has finished.
runtime::Task<> check_compilation(const config::MockCollectionConfig& collection, std::string_view content,
                                  std::optional<support::Path> base_dir, ValidationResult& result) {
  auto definitions = co_await config::into_mock_definitions(collection, std::move(base_dir), std::nullopt,
                                                            config::ServedMocks::LeaveOut);
  // Both checks below work on compiled mocks. When compilation fails there are none, so the result
  // gets this one error and no overlap warnings.
  if (!definitions) {
    result.errors.push_back({
        .error_type = ErrorType::ConversionError,
        .message = fmt::format("Failed to convert config to mock definitions: {}", definitions.error().display()),
    });
    co_return;
  }
  check_state_templates(collection, *definitions, result);
  warn_overlaps(*definitions, content, result);
}

}  // namespace tarnwhisk::engine
