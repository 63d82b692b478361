/*
 * Compares the recorded responses of a group of mocks to find what a template needs to reproduce
 * them: which fields vary and with what type, which stay fixed, which repeat a request value, and
 * how a list is paged. `analyze_response_patterns` parses the bodies and passes them to
 * `analyze_object_fields`, `find_echoed_fields` and, for objects, `find_pagination`. Bodies and
 * mocks are paired by index throughout, so lists that are filtered must be filtered together. The
 * pagination pattern is filled in steps, each reading fields set before it, so their order
 * matters.
 */
#include "consolidator/analysis.h"

#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "codegen/template_generator.h"
#include "consolidator/pattern.h"
#include "consolidator/response_reading.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/string_map.h"
#include "support/text.h"

namespace tarnwhisk::consolidator {
namespace {

using codegen::EchoSource;
using profile::PaginationRole;

// Response values deeper than this are not looked at for echoes.
constexpr std::size_t kRecordDepth = 7;

// ---- request values ----

struct RequestKey {
  // Ordered by source, then name, so an "id" in the query and an "id" in the body are separate
  // entries.
  EchoSource source;
  std::string name;
  auto operator<=>(const RequestKey&) const = default;
};

// A value seen once, or ambiguous (none) once another differed.
using RequestValues = std::map<RequestKey, std::optional<std::string>>;

void record_request_value(RequestValues& values, EchoSource source, std::string_view name, std::string_view value) {
  // An empty value is dropped because it would say nothing about where a response value came from.
  if (name.empty() || value.empty() || name.find_first_of("'\\") != std::string_view::npos) return;
  const auto [entry, inserted] = values.try_emplace(RequestKey{source, std::string(name)}, std::string(value));
  // Once emptied, an entry stays empty: "1", then "2", then "1" again leaves the name ambiguous,
  // as the check for a held value fails from then on.
  if (!inserted && entry->second && *entry->second != value) entry->second.reset();
}

std::string_view before_query(std::string_view text) { return text.substr(0, text.find('?')); }

RequestValues request_values_of(const config::MockConfig& mock, std::string_view path) {
  RequestValues values;
  const std::string target = request_url(mock);
  const auto pattern_segments = support::split(before_query(path), "/");
  const auto request_segments = support::split(before_query(target), "/");
  // Captures are paired with the request by position, which works only when both paths have as
  // many segments: "/users/{id}" against "/users/42" records the capture id as "42". With unequal
  // counts no capture is recorded, but the other sources still are.
  if (pattern_segments.size() == request_segments.size()) {
    for (std::size_t i = 0; i < pattern_segments.size(); ++i) {
      const auto segment = pattern_segments[i];
      // The length test keeps a lone "{" or "}" from being cut. "{}" passes it and yields an empty
      // name, which is then refused.
      if (segment.size() >= 2 && segment.front() == '{' && segment.back() == '}') {
        record_request_value(values, EchoSource::Capture, segment.substr(1, segment.size() - 2), request_segments[i]);
      }
    }
  }
  if (const auto mark = target.find('?'); mark != std::string::npos) {
    for (const auto& [name, value] : support::parse_form(std::string_view(target).substr(mark + 1))) {
      record_request_value(values, EchoSource::Query, name, value);
    }
  }
  if (!mock.match) return values;
  const auto& match = *mock.match;
  // Added to the same entries as the URL's own query, so a parameter given in both places with
  // different values becomes ambiguous.
  for (const auto& [name, value] : match.query) record_request_value(values, EchoSource::Query, name, value);
  for (const auto& [name, header] : match.headers) {
    if (header.exact.starts_with('!') || header.exact.starts_with('?') || header.exact.starts_with('~')) continue;
    // Header names ignore letter case, so two spellings of one header must land on the same entry.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), support::ascii_lower);
    record_request_value(values, EchoSource::Header, lower, header.exact);
  }
  for (const auto& [key, value] : match.body) {
    if (key.starts_with('$') || key.starts_with('@') || key.starts_with('~')) continue;
    // Objects, arrays and nulls have no scalar text and are passed over.
    if (const auto text = scalar_text(value)) record_request_value(values, EchoSource::Body, key, *text);
  }
  if (match.graphql) {
    if (const auto* structured = std::get_if<config::GraphQLStructuredConfig>(&match.graphql->form)) {
      for (const auto& [name, value] : structured->variables) {
        if (const auto text = scalar_text(value)) {
          // GraphQL variables are filed as body values under a dotted name, so the variable "id"
          // becomes "variables.id".
          record_request_value(values, EchoSource::Body, "variables." + name, *text);
        }
      }
    }
  }
  return values;
}

// ---- response values ----

struct RecordedValue {
  // `is_string` keeps the string "7" apart from the number 7, which have the same text.
  // `ambiguous` marks a path that held more than one value within a single body.
  std::string text;
  bool is_string = false;
  bool ambiguous = false;
};

using RecordedValues = support::SortedMap<RecordedValue>;

// Flattens a body into dotted paths. All elements of an array share one path, so
// {"items":[{"id":1},{"id":2}]} gives a single "items[].id", marked ambiguous; had both ids been
// 1, it would stay usable. Booleans and nulls are left out.
void collect_recorded(const json::Value& value, const std::string& path, std::size_t depth, RecordedValues& out) {
  if (value.is_object()) {
    // The outermost container has depth 0, so one at depth 7 is still opened and its numbers and
    // strings recorded, while a container inside it is skipped.
    if (depth > kRecordDepth) return;
    for (const auto& member : value.get_object()) {
      const std::string inner = path.empty() ? std::string(member.key()) : path + "." + std::string(member.key());
      collect_recorded(member.value(), inner, depth + 1, out);
    }
  } else if (value.is_array()) {
    if (depth > kRecordDepth) return;
    for (const auto& element : value.get_array()) collect_recorded(element, path + "[]", depth + 1, out);
  } else if (value.is_number() || value.is_string()) {
    RecordedValue recorded{*scalar_text(value), value.is_string()};
    const auto [entry, inserted] = out.try_emplace(path, recorded);
    if (!inserted && (entry->second.text != recorded.text || entry->second.is_string != recorded.is_string)) {
      entry->second.ambiguous = true;
    }
  }
}

// A possible origin of a response value: the request value named by source and name, with fixed
// text before and after it. Both affixes are empty when the two texts are equal.
struct Candidate {
  EchoSource source;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Lower ranks are preferred when a response value could have come from several places, so a path
// capture beats a query parameter that carries the same text.
int source_rank(EchoSource source) {
  switch (source) {
    case EchoSource::Capture: return 0;
    case EchoSource::Body: return 1;
    case EchoSource::Query: return 2;
    case EchoSource::Header: return 3;
  }
  return 4;
}

// Quotes and backslashes would need escaping inside a JSON string, and braces could be taken for
// template syntax, so an affix with one of them is refused.
bool plain_affix(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return support::is_ascii(c) && c != '"' && c != '\\' && c != '{' && c != '}'; });
}

// Collects the request values that equal `text`, then those contained in it. An ambiguous request
// value is never a candidate.
std::vector<Candidate> candidates_for(const RequestValues& request, std::string_view text) {
  std::vector<Candidate> candidates;
  for (const auto& [key, value] : request) {
    if (value && *value == text) candidates.push_back({key.source, key.name, {}, {}});
  }
  for (const auto& [key, value] : request) {
    // A contained value needs at least 4 characters, and at most 8 may surround it. "1234"
    // explains "ord-1234" with the prefix "ord-", but "12" is too short to explain "ord-12".
    if (!value || value->size() < 4 || value->size() >= text.size()) continue;
    const auto at = text.find(*value);
    if (at == std::string_view::npos) continue;
    const auto prefix = text.substr(0, at);
    const auto suffix = text.substr(at + value->size());
    if (prefix.size() + suffix.size() > 8 || !plain_affix(prefix) || !plain_affix(suffix)) continue;
    candidates.push_back({key.source, key.name, std::string(prefix), std::string(suffix)});
  }
  // Exact candidates come first and the request values are ordered by key, so the order is total.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // A shorter prefix wins, then the better source, then the name; the length of the suffix
    // decides last.
    return std::forward_as_tuple(a.prefix.size(), source_rank(a.source), a.name, a.suffix.size()) <
           std::forward_as_tuple(b.prefix.size(), source_rank(b.source), b.name, b.suffix.size());
  });
  return candidates;
}

bool candidate_holds(const Candidate& candidate, const RecordedValue& first, const RequestValues& request,
                     const RecordedValues& recorded, std::string_view path) {
  // The same source and affixes must explain this mock too: if "1234" became "ord-1234" in the
  // first mock, a mock requested with "5678" has to answer "ord-5678" at the same path, with the
  // same JSON kind.
  const auto* value = support::lookup(request, RequestKey{candidate.source, candidate.name});
  if (!value || !*value) return false;
  const auto* response = support::lookup(recorded, path);
  return response && !response->ambiguous && response->is_string == first.is_string &&
         response->text == candidate.prefix + **value + candidate.suffix;
}

// ---- pagination ----

struct RoleRow {
  // `names` are whole field names in order of preference. `stems` are word beginnings, tried only
  // when none of the names fits.
  std::vector<std::string_view> names;
  std::vector<std::string_view> stems;
};

// `find_role_field` indexes this table with the numeric value of the role, so the rows must keep
// the order of the `PaginationRole` enumerators.
const std::array<RoleRow, 6> kRoles = {{
    {{"total_count", "totalCount", "total_items", "total", "count"}, {"total", "count"}},
    {{"offset", "skip", "start"}, {"offset", "skip", "start"}},
    {{"limit", "per_page", "perPage", "page_size", "pageSize"}, {"limit", "page", "size"}},
    {{"next_marker", "nextMarker", "next_cursor", "nextCursor", "next_url", "next"}, {"next"}},
    {{"prev_marker", "prevMarker", "prev_cursor", "prevCursor", "prev_url", "previous", "prev"}, {"prev", "previous"}},
    {{"has_more", "hasMore", "has_next", "hasNext"}, {"more"}},
}};

bool role_accepts(PaginationRole role, const json::Value& value) {
  switch (role) {
    case PaginationRole::Total:
    case PaginationRole::Offset:
    case PaginationRole::Limit: {
      // A null is accepted, so an envelope that leaves its total or limit blank still shows the
      // field. A number written as a string, such as "20", is not.
      if (value.is_null()) return true;
      if (value.is_uint64()) return true;
      // Negative numbers are refused, so a field holding -1 in any envelope cannot take one of
      // these roles.
      return value.is_int64() && value.get_int64() >= 0;
    }
    case PaginationRole::Next:
    case PaginationRole::Prev: return value.is_null() || value.is_number() || value.is_string();
    case PaginationRole::HasMore: return value.is_bool();
  }
  return false;
}

bool all_accept(std::span<const json::Object* const> objects, PaginationRole role, std::string_view name) {
  // A field missing from even one envelope fails the role. With no envelopes this is true for each
  // name, so callers have to treat the empty case themselves.
  return std::all_of(objects.begin(), objects.end(), [&](const json::Object* object) {
    const auto* value = object->if_contains(name);
    return value && role_accepts(role, *value);
  });
}

// The runs of letters and digits, split again before every upper-case letter, in lower case.
std::vector<std::string> words_of(std::string_view name) {
  // "perPage" and "per_page" both give "per" and "page". A run of capitals falls apart into single
  // letters, so "nextURL" gives "next", "u", "r" and "l".
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(std::move(word));
    // A moved-from string has an unspecified value, so it is cleared before the next word is
    // gathered.
    word.clear();
  };
  for (const char c : name) {
    if (!support::is_ascii_alnum(c)) {
      flush();
      continue;
    }
    if (support::is_ascii_upper(c)) flush();
    word.push_back(support::ascii_lower(c));
  }
  flush();
  return words;
}

// "page", "page_number" or "total_pages" count pages; a size is a limit, a size, or what comes per page.
bool names_a_size(const std::vector<std::string>& words) {
  const auto has = [&](std::string_view stem) {
    return std::ranges::any_of(words, [&](const std::string& word) { return word.starts_with(stem); });
  };
  return has("limit") || has("size") || (has("per") && has("page"));
}

template <typename Names>
std::optional<std::string> first_accepted(std::span<const json::Object* const> objects, PaginationRole role,
                                          const Names& names) {
  // The order of the names is the order of preference. With no envelopes to test against, the
  // first name that is not blank is taken unchecked.
  for (const auto& name : names) {
    if (std::string_view(name).empty()) continue;  // A dialect may list a blank name.
    if (objects.empty() || all_accept(objects, role, name)) return std::string(name);
  }
  return std::nullopt;
}

bool is_web_link(std::string_view text) {
  return text.size() >= 7 && (text.starts_with("http://") || text.starts_with("https://"));
}

// These are dropped from the query text that is repeated in generated links, because their values
// change from page to page.
constexpr std::array<std::string_view, 8> kPagingParameters = {"page",   "skip",   "limit",    "offset",
                                                               "cursor", "marker", "per_page", "page_size"};

// Looked for among the request's parameters when the envelopes carry no limit field.
constexpr std::array<std::string_view, 6> kSizeParameters = {"limit",    "per_page", "page_size",
                                                             "pageSize", "perPage",  "size"};

// The value of the query parameter `name` in the request a mock was recorded from; a repeated name keeps its last.
std::optional<std::string> recorded_query_value(const config::MockConfig& mock, std::string_view name) {
  const RecordedRequest request(mock);
  for (auto pair = request.query.rbegin(); pair != request.query.rend(); ++pair) {
    if (pair->first == name) return pair->second;
  }
  return std::nullopt;
}

// How the recorded pages are reached: by the page number or the offset that the next link or the requests vary, else
// by an opaque cursor when there is a next link, else by offset.
codegen::PaginationStyle paging_style(const codegen::PaginationPattern& pattern,
                                      std::span<const json::Object* const> objects, const QueryParamAnalysis& query) {
  using codegen::PaginationStyle;
  // The envelope's own name for the offset counts, as do the two common ones whether or not the
  // envelope uses them.
  const auto is_offset = [&](std::string_view name) {
    return name == pattern.offset_field.value_or("offset") || name == "offset" || name == "skip";
  };
  const json::Value* next = nullptr;
  // The first envelope with a next value that is not null decides. The last page usually has a
  // null there and must not hide the links of the pages before it.
  for (const auto* object : objects) {
    const auto* value = pattern.next_field ? object->if_contains(*pattern.next_field) : nullptr;
    if (value && !value->is_null()) {
      next = value;
      break;
    }
  }
  if (next && next->is_number()) return PaginationStyle::ByPage;
  if (next && next->is_string()) {
    const std::string_view link = next->get_string();
    if (const auto mark = link.find('?'); mark != std::string_view::npos) {
      // The first telling parameter in the link decides: "/items?offset=20&limit=10" is paged by
      // offset, "/items?page=3" by page. A link with neither is taken as paged by page when it is
      // an absolute web address, and by cursor otherwise.
      for (const auto& [name, value] : support::parse_form(link.substr(mark + 1))) {
        if (name == "page") return PaginationStyle::ByPage;
        if (is_offset(name)) return PaginationStyle::ByOffset;
      }
    }
    return is_web_link(link) ? PaginationStyle::ByPage : PaginationStyle::ByCursor;
  }
  // Reached when every recorded next value is null or missing, so only the requests can still show
  // the style.
  if (std::ranges::find(query.varying, "page") != query.varying.end()) return PaginationStyle::ByPage;
  return pattern.next_field ? PaginationStyle::ByCursor : PaginationStyle::ByOffset;
}

// Whether a recorded envelope says that no page follows it.
bool recorded_as_last(const codegen::PaginationPattern& pattern, const json::Object& object) {
  const auto* next = pattern.next_field ? object.if_contains(*pattern.next_field) : nullptr;
  const auto* more = pattern.has_more_field ? object.if_contains(*pattern.has_more_field) : nullptr;
  // Either sign is enough. A missing next field counts like a null one, but only when the group is
  // known to have such a field; a missing has-more flag says nothing.
  return (pattern.next_field && (!next || next->is_null())) || (more && more->is_bool() && !more->get_bool());
}

// A recorded paging parameter as the template reads it: a whole number of at least `least`, else `fallback`.
std::int64_t recorded_number(const config::MockConfig& mock, std::string_view name, std::int64_t fallback,
                             std::int64_t least) {
  const auto text = recorded_query_value(mock, name);
  const auto number = text ? support::parse_integer<std::int64_t>(*text) : std::nullopt;
  // A missing, unreadable or too small number gives the fallback: with `least` 1, "page=0" is read
  // as the fallback page.
  return number && *number >= least ? *number : fallback;
}

// Without a total, how many records a list recorded to its end holds: those before the page that the recording shows
// to be the last, and those on it. None when no recorded page is the last one.
std::optional<std::int64_t> recorded_end(const codegen::PaginationPattern& pattern, std::string_view results,
                                         std::span<const json::Object* const> objects,
                                         std::span<const config::MockConfig* const> answered) {
  using codegen::PaginationStyle;
  if (pattern.total_field || pattern.style == PaginationStyle::ByCursor) return std::nullopt;
  // The page size is the agreed limit, else the longest recorded list, else 20. `largest_page`
  // must therefore be set before the call.
  const std::int64_t size = pattern.recorded_limit.value_or(pattern.largest_page.value_or(20));
  const std::string size_name = pattern.size_parameter.value_or(pattern.limit_field.value_or("limit"));
  for (std::size_t i = 0; i < objects.size() && i < answered.size(); ++i) {
    // Only an envelope that has the results list and is marked as last can fix the end.
    const auto* list = objects[i]->if_contains(results);
    if (!list || !list->is_array() || !recorded_as_last(pattern, *objects[i])) continue;
    std::int64_t before = 0;
    if (pattern.style == PaginationStyle::ByPage) {
      const std::int64_t page = recorded_number(*answered[i], "page", 1, 1);
      // Several recordings may claim to be last, for example under different filters; only the one
      // at the chosen `last_page` counts, which keeps the two values consistent.
      if (page != pattern.last_page) continue;
      // Page 3 at 20 per page with 7 records gives (3 - 1) * 20 + 7 = 47. The numbers come from
      // recorded requests and can be huge, so a product that overflows skips this recording.
      if (__builtin_mul_overflow(page - 1, recorded_number(*answered[i], size_name, size, 1), &before)) continue;
    } else {
      // With offset paging the offset is already the count of records before the page: offset 40
      // and 7 records also give 47.
      before = recorded_number(*answered[i], pattern.offset_field.value_or("offset"), 0, 0);
    }
    std::int64_t end = 0;
    if (!__builtin_add_overflow(before, static_cast<std::int64_t>(list->get_array().size()), &end)) return end;
  }
  return std::nullopt;
}

// Without a total, the page number past which there is no next page: the first recorded page without one, else one
// past the last recorded page that had one (at least 10).
std::optional<std::int64_t> last_recorded_page(const codegen::PaginationPattern& pattern,
                                               std::span<const json::Object* const> objects,
                                               std::span<const config::MockConfig* const> answered) {
  if (pattern.style != codegen::PaginationStyle::ByPage || pattern.total_field) return std::nullopt;
  std::optional<std::int64_t> last;
  // Starting at 9 makes the answer at least 10 when no last page was recorded. Pages 1 and 2 with
  // a next link give 10, page 12 with one gives 13.
  std::int64_t followed = 9;
  for (std::size_t i = 0; i < objects.size() && i < answered.size(); ++i) {
    const auto text = recorded_query_value(*answered[i], "page");
    const auto page = text ? support::parse_integer<std::int64_t>(*text) : std::nullopt;
    // A request without a readable page number is skipped here and not taken as page 1.
    if (!page || *page < 1) continue;
    if (recorded_as_last(pattern, *objects[i])) {
      // The smallest page without a successor wins over any page that had one.
      last = std::min(last.value_or(*page), *page);
    } else if (*page < std::numeric_limits<std::int64_t>::max()) {
      followed = std::max(followed, *page);
    }
  }
  return last.value_or(followed + 1);
}

}  // namespace

// The text form in which request and response values are compared. Nulls, objects and arrays have
// none.
std::optional<std::string> scalar_text(const json::Value& value) {
  if (value.is_bool()) return value.get_bool() ? "true" : "false";
  if (value.is_number()) return json::to_string(value);
  if (value.is_string()) return std::string(value.get_string());
  return std::nullopt;
}

// Builds a key under which two mocks count as the same request. The parts sit at fixed positions
// in a JSON array, so text from one part cannot be mistaken for another. Headers take no part, and
// mocks without a match section all share the empty key.
std::string request_identity(const config::MockConfig& mock) {
  if (!mock.match) return {};
  const auto& match = *mock.match;
  json::Array parts;
  const auto texts = [](const std::vector<std::string>& list) {
    json::Array array;
    for (const auto& text : list) array.emplace_back(text);
    return array;
  };
  const auto joined = [](auto&& pairs) {
    std::vector<std::string> written;
    for (const auto& [name, value] : pairs) written.push_back(fmt::format("{}={}", name, value));
    // Sorting makes the key independent of the order in which the pairs were written, so "a=1&b=2"
    // and "b=2&a=1" are one request.
    std::sort(written.begin(), written.end());
    return support::join(written, "&");
  };
  std::vector<std::pair<std::string, std::string>> body;
  for (const auto& [key, value] : match.body) body.emplace_back(key, json::to_string(value));
  std::vector<std::pair<std::string, std::string>> variables;
  if (match.graphql) {
    if (const auto* structured = std::get_if<config::GraphQLStructuredConfig>(&match.graphql->form)) {
      for (const auto& [name, value] : structured->variables) variables.emplace_back(name, json::to_string(value));
    }
  }
  parts.emplace_back(texts(match.methods));
  // An absent method is written as null, which keeps it distinct from an empty one.
  parts.emplace_back(match.method ? json::Value(*match.method) : json::Value());
  parts.emplace_back(texts(match.urls));
  parts.emplace_back(match.url ? json::Value(*match.url) : json::Value());
  parts.emplace_back(joined(match.query));
  parts.emplace_back(joined(body));
  parts.emplace_back(joined(variables));
  return json::to_string(json::Value(std::move(parts)));
}

// `detector_` is built from the member `profile_`, because the parameter has already been moved
// from. Members are initialised in the order of their declaration, so `profile_` has to be
// declared before `detector_`.
ResponseAnalyzer::ResponseAnalyzer(std::shared_ptr<const profile::ConsolidationProfile> profile, bool single_samples,
                                   bool detect_pagination)
    : profile_(std::move(profile)),
      detector_(profile_, single_samples),
      single_samples_(single_samples),
      detect_pagination_(detect_pagination) {}

codegen::ResponseAnalysis ResponseAnalyzer::analyze_response_patterns(const std::vector<config::MockConfig>& mocks,
                                                                      std::string_view path) const {
  // A mock without a body, or with one that is not JSON, is left out of both lists. `bodies` can
  // thus be shorter than `mocks`, which the steps that pair the two by index check first.
  std::vector<json::Value> bodies;
  std::vector<const config::MockConfig*> answered;  // The mock of each body.
  for (const auto& mock : mocks) {
    const auto text = response_body_text(mock);
    if (!text) continue;
    if (auto value = json::parse(*text)) {
      bodies.push_back(std::move(*value));
      answered.push_back(&mock);
    }
  }
  codegen::ResponseAnalysis analysis;
  if (bodies.empty()) {
    analysis.shape = "text";
    return analysis;
  }
  // Field types come from the chosen `values`, whereas echoes are searched in all the bodies,
  // since a request value must be compared with the answer to that very request.
  const auto fill_fields = [&](std::span<const json::Value* const> values) {
    auto fields = analyze_object_fields(values);
    analysis.fields = std::move(fields.typed);
    analysis.fixed_values = std::move(fields.fixed);
    analysis.echoes = find_echoed_fields(single_samples_, mocks, bodies, path);
  };
  // The first body decides the shape of the whole group; bodies of another kind are ignored in the
  // field analysis.
  if (bodies.front().is_array()) {
    analysis.shape = "array";
    // The object elements of all recorded arrays are pooled as samples of one record. The pointers
    // reach into `bodies`, which must not change from here on.
    std::vector<const json::Value*> elements;
    for (const auto& body : bodies) {
      if (!body.is_array()) continue;
      for (const auto& element : body.get_array()) {
        if (element.is_object()) elements.push_back(&element);
      }
    }
    if (!elements.empty()) fill_fields(elements);
    return analysis;
  }
  if (!bodies.front().is_object()) {
    analysis.shape = "primitive";
    return analysis;
  }
  analysis.shape = "object";
  std::vector<const json::Value*> values;
  // Repeated recordings of one request count once, so a request made twice is still a single
  // sample. Picking responses by mock index needs a body for each mock, hence the size check;
  // otherwise all bodies are used.
  if (single_samples_ && bodies.size() == mocks.size()) {
    values = distinct_request_responses(mocks, bodies);
  } else {
    for (const auto& body : bodies) values.push_back(&body);
  }
  fill_fields(values);
  if (detect_pagination_) {
    // `objects` and `paged` grow together, so that each envelope keeps the request it answered.
    std::vector<const json::Object*> objects;
    std::vector<const config::MockConfig*> paged;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      if (!bodies[i].is_object()) continue;
      objects.push_back(&bodies[i].get_object());
      paged.push_back(answered[i]);
    }
    analysis.pagination = find_pagination(mocks, objects, paged);
    if (const auto results = analysis.pagination ? codegen::detect_results_array_field(analysis) : std::nullopt) {
      for (const auto* object : objects) {
        const auto* list = object->if_contains(*results);
        if (!list || !list->is_array()) continue;
        const auto size = static_cast<std::int64_t>(list->get_array().size());
        // Lists of 20, 20 and 7 records give 20, as the last page is often short.
        analysis.pagination->largest_page = std::max(analysis.pagination->largest_page.value_or(0), size);
      }
      // Comes after the loop because the size of a page may have to be taken from `largest_page`.
      analysis.pagination->recorded_end = recorded_end(*analysis.pagination, *results, objects, paged);
    }
  }
  return analysis;
}

// Sorts each common key into `typed` (its value varies and is to be generated) or `fixed` (one
// value is repeated). The string views in `keys` point into `values`, and the list keeps the order
// in which keys first appear.
ObjectFields ResponseAnalyzer::analyze_object_fields(std::span<const json::Value* const> values) const {
  std::vector<std::string_view> keys;
  support::StringMap<std::vector<const json::Value*>> samples;
  for (const auto* value : values) {
    if (!value->is_object()) continue;
    for (const auto& member : value->get_object()) {
      auto [entry, inserted] = samples.try_emplace(std::string(member.key()));
      if (inserted) keys.push_back(member.key());
      entry->second.push_back(&member.value());
    }
  }
  ObjectFields fields;
  for (const auto key : keys) {
    const auto& seen = samples.find(key)->second;
    // A key must occur in more than half of the values: of 4, 2 occurrences are dropped and 3 are
    // kept.
    if (seen.size() * 2 <= values.size()) continue;
    const auto nulls = std::count_if(seen.begin(), seen.end(), [](const json::Value* v) { return v->is_null(); });
    // When most samples are null the field is fixed as null. Fewer nulls stay among the samples,
    // so they make otherwise equal values differ and send the field to type detection.
    if (static_cast<std::size_t>(nulls) * 2 > seen.size()) {
      fields.fixed.emplace_back(std::string(key), json::Value());
      continue;
    }
    const bool all_equal =
        std::all_of(seen.begin(), seen.end(), [&](const json::Value* v) { return *v == *seen.front(); });
    if (!all_equal) {
      fields.typed.emplace_back(std::string(key), detector_.detect_type(key, seen).first);
    } else if (seen.size() == 1 && single_samples_) {
      if (auto type = detector_.classify_single(key, *seen.front())) {
        fields.typed.emplace_back(std::string(key), std::move(*type));
      } else {
        fields.fixed.emplace_back(std::string(key), *seen.front());
      }
    } else {
      fields.fixed.emplace_back(std::string(key), *seen.front());
    }
  }
  return fields;
}

// Finds response fields that repeat a part of their request. Candidates are drawn from the first
// mock alone and then tested on every mock, as a true echo has to show up in the first one too.
codegen::EmitContext ResponseAnalyzer::find_echoed_fields(bool single_samples,
                                                          const std::vector<config::MockConfig>& mocks,
                                                          const std::vector<json::Value>& bodies,
                                                          std::string_view path) {
  codegen::EmitContext echoes;
  // A mock without a parsed body would shift the pairing of requests and responses, so nothing is
  // reported then.
  if (bodies.empty() || bodies.size() != mocks.size()) return echoes;
  if (mocks.size() == 1 && !single_samples) return echoes;
  // One recording offers no second case to confirm a match, so texts under 3 characters, such as
  // "1", are ignored as likely coincidences. With several mocks the comparison itself weeds them
  // out.
  const std::size_t min_length = mocks.size() == 1 ? 3 : 0;
  std::vector<RequestValues> requests;
  std::vector<RecordedValues> recorded(bodies.size());
  for (std::size_t i = 0; i < mocks.size(); ++i) {
    requests.push_back(request_values_of(mocks[i], path));
    collect_recorded(bodies[i], {}, 0, recorded[i]);
  }
  for (const auto& [field, first] : recorded.front()) {
    if (first.ambiguous || first.text.size() < min_length) continue;
    for (const auto& candidate : candidates_for(requests.front(), first.text)) {
      bool holds = true;
      for (std::size_t i = 0; i < mocks.size() && holds; ++i) {
        holds = candidate_holds(candidate, first, requests[i], recorded[i], field);
      }
      if (!holds) continue;
      echoes.add(field, codegen::EchoedField{
                            .key = candidate.name,
                            .prefix = candidate.prefix,
                            .suffix = candidate.suffix,
                            .quoted = first.is_string,
                            .source = candidate.source,
                        });
      // Candidates come in order of preference, so the first that holds for all mocks is kept and
      // each field gets at most one echo.
      break;
    }
  }
  return echoes;
}

// Looks for the field that plays `role` in three passes: the names of the profile's dialect, the
// common names, then the word stems. Each name has to be present with a fitting value in all
// envelopes.
std::optional<std::string> ResponseAnalyzer::find_role_field(std::span<const json::Object* const> objects,
                                                             PaginationRole role,
                                                             const profile::PaginationDialect* dialect) {
  if (dialect) {
    if (auto name = first_accepted(objects, role, dialect->for_role(role))) return name;
  }
  const auto& row = kRoles[static_cast<std::size_t>(role)];
  if (auto name = first_accepted(objects, role, row.names)) return name;
  // The last pass reads members of the first envelope, so it needs one. Looking at the first is
  // enough, since a field absent there would fail `all_accept` anyway.
  if (objects.empty()) return std::nullopt;
  std::optional<std::string> best;
  for (const auto& member : *objects.front()) {
    const std::string_view name = member.key();
    const auto words = words_of(name);
    const bool stemmed = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
      return std::any_of(row.stems.begin(), row.stems.end(),
                         [&](std::string_view stem) { return !stem.empty() && word.starts_with(stem); });
    });
    // The stem "page" also fits a page number or a page count, so a limit has to name a size as
    // well: "pageLimit" passes, "page_number" does not.
    if (!stemmed || !all_accept(objects, role, name) || (role == PaginationRole::Limit && !names_a_size(words)))
      continue;
    // The shortest name wins, and the alphabetically first among equals, so the result does not
    // depend on the order of the members.
    if (!best || name.size() < best->size() || (name.size() == best->size() && name < *best)) best = std::string(name);
  }
  return best;
}

// Keeps the first response to each distinct request. The pointers refer to `bodies`, which has to
// outlive the result.
std::vector<const json::Value*> ResponseAnalyzer::distinct_request_responses(
    const std::vector<config::MockConfig>& mocks, const std::vector<json::Value>& bodies) {
  std::vector<const json::Value*> distinct;
  support::StringSet seen;
  for (std::size_t i = 0; i < mocks.size() && i < bodies.size(); ++i) {
    if (seen.insert(request_identity(mocks[i])).second) distinct.push_back(&bodies[i]);
  }
  return distinct;
}

// Keeps what stays the same from page to page: "page=2&sort=name" leaves only sort.
std::vector<std::pair<std::string, std::string>> ResponseAnalyzer::extract_static_query_params(std::string_view query) {
  auto pairs = support::parse_form(query);
  std::erase_if(pairs, [](const auto& pair) { return support::is_one_of(pair.first, kPagingParameters); });
  return pairs;
}

// Fills the pattern from the envelopes first, then from the requests, then from the recorded
// links. It returns none when the fields or the requests give too little evidence of paging.
std::optional<codegen::PaginationPattern> ResponseAnalyzer::find_pagination(
    const std::vector<config::MockConfig>& mocks, std::span<const json::Object* const> objects,
    std::span<const config::MockConfig* const> answered) const {
  const auto* dialect = profile_->pagination_dialect();
  const auto role = [&](PaginationRole which) { return find_role_field(objects, which, dialect); };
  codegen::PaginationPattern pattern;
  pattern.total_field = role(PaginationRole::Total);
  pattern.offset_field = role(PaginationRole::Offset);
  pattern.limit_field = role(PaginationRole::Limit);
  pattern.next_field = role(PaginationRole::Next);
  pattern.prev_field = role(PaginationRole::Prev);
  pattern.has_more_field = role(PaginationRole::HasMore);
  // An offset, a limit or a has-more flag alone is not taken as a sign of a paged list.
  if (!pattern.total_field && !pattern.next_field && !pattern.prev_field) return std::nullopt;

  const auto member = [](const json::Object* object, const std::optional<std::string>& name) -> const json::Value* {
    return name && object ? object->if_contains(*name) : nullptr;
  };
  const auto query = analyze_query_param_variations(mocks);
  // Reads `offset_field` and `next_field`, so the roles have to be settled before.
  pattern.style = paging_style(pattern, objects, query);
  for (const auto* object : objects) {
    const auto total = json::as_i64(member(object, pattern.total_field));
    // Totals can change between recordings; the largest one is kept.
    if (total && (!pattern.observed_total || *total > *pattern.observed_total)) pattern.observed_total = total;
  }
  if (pattern.limit_field && !objects.empty()) {
    const auto size = json::as_i64(member(objects.front(), pattern.limit_field));
    // The limit counts as recorded only if all envelopes show the same one. Sizes of 10 and 20
    // leave it unset, and `recorded_end` then falls back to the longest list.
    const bool agreed = std::all_of(objects.begin(), objects.end(), [&](const json::Object* object) {
      return json::as_i64(member(object, pattern.limit_field)) == size;
    });
    // A size of none would leave the preamble dividing by zero.
    if (size && *size > 0 && agreed) pattern.recorded_limit = size;
  }
  if (!pattern.limit_field) {
    // Parameters that vary between requests are searched before the fixed ones, and the first size
    // name found is kept.
    for (const auto* names : {&query.varying, &query.fixed}) {
      const auto found = std::ranges::find_if(
          *names, [](const std::string& name) { return support::is_one_of(name, kSizeParameters); });
      if (found != names->end() && !pattern.size_parameter) pattern.size_parameter = *found;
    }
  }
  // Depends on `style` and `total_field`: it stays empty unless the group is paged by page and has
  // no total.
  pattern.last_page = last_recorded_page(pattern, objects, answered);

  static constexpr std::array<std::string_view, 6> kPagingNames = {"page",   "limit",  "offset",
                                                                   "marker", "cursor", "per_page"};
  const bool paged_query = std::any_of(query.varying.begin(), query.varying.end(),
                                       [](const std::string& name) { return support::is_one_of(name, kPagingNames); });
  // Without a paging parameter that varies between requests, the envelope alone must be
  // convincing: a total together with an offset or a next field. A body such as {"total":3} on its
  // own is not paged.
  if (!paged_query && !(pattern.total_field && (pattern.offset_field || pattern.next_field))) return std::nullopt;

  const auto first_text = [&](const std::optional<std::string>& name) -> std::optional<std::string_view> {
    for (const auto* object : objects) {
      if (const auto* value = member(object, name); value && value->is_string()) return value->get_string();
    }
    return std::nullopt;
  };
  // Next links are missing on a last page, so a previous link serves as the source when no
  // envelope has a next one.
  auto link = first_text(pattern.next_field);
  if (!link) link = first_text(pattern.prev_field);
  if (link) {
    if (const auto mark = link->find('?'); mark != std::string_view::npos) {
      std::vector<std::string> written;
      // The links write the paging parameters themselves, whatever they are called.
      const auto paging = [&](std::string_view name) {
        // A name that was not found is an empty optional and equals no parameter, so it filters
        // nothing.
        return name == pattern.offset_field || name == pattern.limit_field || name == pattern.size_parameter;
      };
      // Names and values were decoded by the parsing and must be encoded again. For
      // "/items?limit=10&sort=name&page=2" the result is "sort=name".
      for (const auto& [name, value] : extract_static_query_params(link->substr(mark + 1))) {
        if (!paging(name)) written.push_back(support::form_encode(name) + "=" + support::form_encode(value));
      }
      pattern.static_query = support::join(written, "&");
    }
  }

  const auto absolute = [&](const json::Object* object, const std::optional<std::string>& name) {
    const auto* value = member(object, name);
    return value && value->is_string() && is_web_link(value->get_string());
  };
  // The first envelope with an absolute link gives the base, which is the link up to its "?".
  // Within an envelope the next link is preferred to the previous one; relative links leave the
  // base unset.
  for (const auto* object : objects) {
    std::optional<std::string_view> found;
    if (pattern.next_field) {
      if (absolute(object, pattern.next_field)) {
        found = member(object, pattern.next_field)->get_string();
      } else if (pattern.prev_field && absolute(object, pattern.prev_field)) {
        found = member(object, pattern.prev_field)->get_string();
      }
    } else if (absolute(object, pattern.prev_field)) {
      found = member(object, pattern.prev_field)->get_string();
    }
    if (found) {
      pattern.link_base = std::string(before_query(*found));
      break;
    }
  }

  static constexpr std::array<std::string_view, 10> kCursorNames = {
      "after",     "start",      "cursor",     "before",      "marker",
      "pagetoken", "next_token", "page_token", "next_marker", "continuation_token"};
  // Names are compared in lower case but kept as the request spells them: "pageToken" matches
  // "pagetoken" and is stored as "pageToken". Only a parameter that varies can be a cursor.
  for (const auto& name : query.varying) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), support::ascii_lower);
    if (support::is_one_of(lower, kCursorNames)) {
      pattern.cursor_param = name;
      break;
    }
  }
  return pattern;
}

}  // namespace tarnwhisk::consolidator
