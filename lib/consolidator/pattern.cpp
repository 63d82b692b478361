#include "consolidator/pattern.h"

#include <algorithm>
#include <array>
#include <set>

#include "consolidator/segments.h"
#include "support/ascii.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/url.h"

namespace tarnwhisk::consolidator {
namespace {

// Relative URL texts are read against a host that no recording has.
constexpr std::string_view kPlaceholderBase = "http://placeholder.invalid";

std::string_view without_exact(std::string_view text) {
  if (text.size() > 5 && text.starts_with("exact:")) text.remove_prefix(6);
  return text;
}

std::optional<support::Url> parse_with_placeholder(std::string_view text) {
  if (auto url = support::Url::parse(text)) return std::move(*url);
  if (auto url = support::Url::parse(std::string(kPlaceholderBase) + std::string(text))) return std::move(*url);
  return std::nullopt;
}

std::vector<std::string_view> all_url_texts(const config::MatchConfig& match) {
  std::vector<std::string_view> texts;
  if (!match.urls.empty()) {
    for (const auto& url : match.urls) texts.push_back(without_exact(url));
  } else if (match.url) {
    texts.push_back(without_exact(*match.url));
  }
  return texts;
}

std::string_view query_of(std::string_view target) {
  const auto mark = target.find('?');
  return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

template <typename Map, typename Equal>
void keep_shared(Map& map, const std::vector<config::MockConfig>& group, Equal same) {
  std::erase_if(map, [&](const auto& entry) {
    return !std::all_of(group.begin(), group.end(), [&](const config::MockConfig& member) {
      return member.match && same(*member.match, entry.first, entry.second);
    });
  });
}

template <typename Map>
bool holds(const Map& map, std::string_view key, const typename Map::mapped_type& value) {
  const auto* found = support::lookup(map, key);
  return found && *found == value;
}

// A URL text as a request target: an absolute URL loses its scheme and host.
std::string_view target_of(std::string_view text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return text;
  const auto slash = text.find('/', scheme_end + 3);
  return slash == std::string_view::npos ? std::string_view("/") : text.substr(slash);
}

bool is_parameter(std::string_view segment) {
  return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

bool has_pair(const QueryPairs& query, std::string_view name, std::string_view value) {
  return std::ranges::any_of(query, [&](const auto& pair) { return pair.first == name && pair.second == value; });
}

// Every query pair the URL text names is in the request's, and every path segment is the request's or, unless the
// text is exact, a "{name}" parameter. A prefix, suffix, glob, regular expression or ":name" parameter is taken to
// match.
bool is_wide(std::string_view text) {
  return support::starts_with_any(text, {"prefix:", "suffix:", "regex:", "glob:"}) || text.starts_with('^') ||
         text.find_first_of("*()|\\$[+") != std::string_view::npos || text.contains("/:");
}

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

bool url_may_match(std::string_view text, std::string_view target, const QueryPairs& query) {
  const auto exact = support::strip_prefix(text, "exact:");
  if (!exact && is_wide(text)) return true;
  const std::string_view pattern = target_of(exact.value_or(text));
  const auto pattern_path = support::split(path_of(pattern), "/");
  const auto target_path = support::split(path_of(target), "/");
  if (pattern_path.size() != target_path.size()) return false;
  for (std::size_t i = 0; i < pattern_path.size(); ++i) {
    const bool parameter = !exact && is_parameter(pattern_path[i]);
    if (parameter ? target_path[i].empty() : pattern_path[i] != target_path[i]) return false;
  }
  return std::ranges::all_of(support::parse_form(query_of(pattern)),
                             [&](const auto& pair) { return has_pair(query, pair.first, pair.second); });
}

// The one request path that a URL text may match, or none where it may match more: a pattern, or a "{name}" segment.
std::optional<std::string_view> only_path(std::string_view text) {
  const auto exact = support::strip_prefix(text, "exact:");
  if (!exact && is_wide(text)) return std::nullopt;
  const std::string_view pattern = target_of(exact.value_or(text));
  const std::string_view path = path_of(pattern);
  if (!exact && std::ranges::any_of(support::split(path, "/"), is_parameter)) return std::nullopt;
  return path;
}

// A criterion that the recorded request is known to fail: it names the same entry with another value.
template <typename Map>
bool tells_apart(const Map& criteria, const Map& recorded) {
  return std::ranges::any_of(criteria, [&](const auto& entry) {
    const auto* other = support::lookup(recorded, entry.first);
    return other && !(*other == entry.second);
  });
}

}  // namespace

std::string_view url_text(const config::MockConfig& mock) {
  if (!mock.match) return {};
  if (!mock.match->urls.empty()) return without_exact(mock.match->urls.front());
  if (mock.match->url) return without_exact(*mock.match->url);
  return {};
}

std::string extract_base_path(const config::MockConfig& mock) {
  const auto text = url_text(mock);
  if (auto url = support::Url::parse(text); url && url->host) return url->path;
  return std::string(text.substr(0, text.find('?')));
}

std::string request_url(const config::MockConfig& mock) { return std::string(target_of(url_text(mock))); }

bool is_volatile_parameter(std::string_view name, std::string_view value) {
  static constexpr std::array<std::string_view, 11> kVolatileNames = {
      "", "t", "ts", "cb", "sid", "rand", "nonce", "reqid", "nocache", "requestid", "cachebuster"};
  if (!name.empty()) {
    std::string reduced;
    for (const char c : name) {
      if (support::is_ascii_alnum(c)) reduced.push_back(support::ascii_lower(c));
    }
    if (support::is_one_of(reduced, kVolatileNames)) return true;
  }
  if (is_uuid_segment(value)) return true;
  if (is_all_digits(value) && (value.size() == 10 || value.size() == 13) && (value[0] == '1' || value[0] == '2')) {
    return true;
  }
  const auto has = [&](auto test) { return std::any_of(value.begin(), value.end(), test); };
  return value.size() >= 16 && std::all_of(value.begin(), value.end(), support::is_ascii_alnum) &&
         has(support::is_ascii_upper) && has(support::is_ascii_lower) && has(support::is_ascii_digit);
}

QueryParamAnalysis analyze_query_param_variations(const std::vector<config::MockConfig>& mocks) {
  support::SortedSet paths;
  support::SortedMap<std::set<std::string, std::less<>>> values;
  for (const auto& mock : mocks) {
    if (!mock.match) continue;
    for (const auto text : all_url_texts(*mock.match)) {
      const auto url = parse_with_placeholder(text);
      if (!url) continue;
      paths.insert(url->path);
      for (auto& [name, value] : support::parse_form(url->query.value_or(""))) values[name].insert(std::move(value));
    }
  }
  QueryParamAnalysis analysis;
  for (const auto& [name, seen] : values) (seen.size() > 1 ? analysis.varying : analysis.fixed).push_back(name);
  analysis.varying_count = analysis.varying.size();
  analysis.any_varying = !analysis.varying.empty();
  analysis.single_path = paths.size() == 1;
  return analysis;
}

void relax_match_to_group(config::MockConfig& mock, const std::vector<config::MockConfig>& group) {
  if (!mock.match) return;
  auto& match = *mock.match;
  keep_shared(match.query, group, [](const config::MatchConfig& member, const auto& name, const auto& value) {
    return holds(member.query, name, value);
  });
  keep_shared(match.headers, group, [](const config::MatchConfig& member, const auto& name, const auto& value) {
    return holds(member.headers, name, value);
  });
  keep_shared(match.body, group, [](const config::MatchConfig& member, const auto& key, const auto& value) {
    return holds(member.body, key, value);
  });
  if (!match.graphql) return;
  auto* structured = std::get_if<config::GraphQLStructuredConfig>(&match.graphql->form);
  if (!structured) return;
  keep_shared(structured->variables, group, [](const config::MatchConfig& member, const auto& name, const auto& value) {
    const auto* other = member.graphql ? std::get_if<config::GraphQLStructuredConfig>(&member.graphql->form) : nullptr;
    return other && holds(other->variables, name, value);
  });
  if (structured->variables.empty() && structured->operation) {
    std::string operation = std::move(*structured->operation);
    match.graphql->form = std::move(operation);
  }
}

RecordedRequest::RecordedRequest(const config::MockConfig& recorded)
    : mock(&recorded), target(request_url(recorded)), query(support::parse_form(query_of(target))) {
  if (recorded.match) {
    for (const auto& [name, value] : recorded.match->query) query.emplace_back(name, value);
  }
}

bool may_answer(const config::MockConfig& mock, const RecordedRequest& recorded) {
  if (!mock.match || !recorded.mock->match) return true;
  const auto& match = *mock.match;
  const auto& request = *recorded.mock->match;
  const auto matches_url = [&](std::string_view url) { return url_may_match(url, recorded.target, recorded.query); };
  const bool urls_hold =
      match.urls.empty() ? !match.url || matches_url(*match.url) : std::ranges::any_of(match.urls, matches_url);
  if (!urls_hold) return false;
  const bool query_holds = std::ranges::all_of(
      match.query, [&](const auto& entry) { return has_pair(recorded.query, entry.first, entry.second); });
  if (!query_holds || tells_apart(match.headers, request.headers) || tells_apart(match.body, request.body))
    return false;
  const auto* structured = match.graphql ? std::get_if<config::GraphQLStructuredConfig>(&match.graphql->form) : nullptr;
  const auto* other = request.graphql ? std::get_if<config::GraphQLStructuredConfig>(&request.graphql->form) : nullptr;
  return !structured || !other || !tells_apart(structured->variables, other->variables);
}

RecordedRequests::RecordedRequests(const std::vector<config::MockConfig>& recorded) {
  requests_.reserve(recorded.size());
  for (const auto& mock : recorded) {
    requests_.emplace_back(mock);
    by_path_[std::string(path_of(requests_.back().target))].push_back(requests_.size() - 1);
  }
}

bool RecordedRequests::any_answered_by(const config::MockConfig& mock) const {
  const auto answers = [&](const RecordedRequest& request) { return may_answer(mock, request); };
  if (!mock.match || (mock.match->urls.empty() && !mock.match->url)) return std::ranges::any_of(requests_, answers);
  const auto& urls = mock.match->urls.empty() ? std::vector{*mock.match->url} : mock.match->urls;
  std::vector<std::string_view> paths;
  for (const auto& url : urls) {
    const auto path = only_path(url);
    if (!path) return std::ranges::any_of(requests_, answers);
    paths.push_back(*path);
  }
  // Each URL names one path, so only the requests on those paths can be answered.
  std::ranges::sort(paths);
  const auto [end, _] = std::ranges::unique(paths);
  return std::any_of(paths.begin(), end, [&](std::string_view path) {
    const auto* on_path = support::lookup(by_path_, path);
    return on_path && std::ranges::any_of(*on_path, [&](std::size_t i) { return answers(requests_[i]); });
  });
}

std::optional<config::MockConfig> on_recorded_urls(const config::MockConfig& mock,
                                                   const std::vector<config::MockConfig>& group) {
  if (!mock.match) return std::nullopt;
  std::vector<std::string> urls;
  support::StringSet seen;
  for (const auto& member : group) {
    if (!member.match || (member.match->urls.empty() && !member.match->url)) return std::nullopt;
    const auto& written = member.match->urls.empty() ? std::vector{*member.match->url} : member.match->urls;
    for (const auto& url : written) {
      if (seen.insert(url).second) urls.push_back(url);
    }
  }
  auto narrowed = mock;
  narrowed.match->urls = std::move(urls);
  narrowed.match->url.reset();
  return narrowed;
}

void pin_lasting_query(config::MockConfig& mock, const std::vector<config::MockConfig>& group) {
  if (group.size() != 1 || !mock.match) return;
  const auto& member = group.front();
  auto pairs = support::parse_form(query_of(request_url(member)));
  if (member.match) {
    for (const auto& [name, value] : member.match->query) pairs.emplace_back(name, value);
  }
  const auto is_volatile = [](const auto& pair) { return is_volatile_parameter(pair.first, pair.second); };
  if (std::none_of(pairs.begin(), pairs.end(), is_volatile)) return;
  support::SortedMap<std::string> lasting;
  for (auto& pair : pairs) {
    if (!is_volatile(pair)) lasting.insert_or_assign(std::move(pair.first), std::move(pair.second));
  }
  auto& match = *mock.match;
  match.query = std::move(lasting);
  const auto cut = [](std::string& url) { url.erase(std::min(url.find('?'), url.size())); };
  std::for_each(match.urls.begin(), match.urls.end(), cut);
  if (match.url) cut(*match.url);
}

}  // namespace tarnwhisk::consolidator
