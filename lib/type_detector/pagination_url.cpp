/*
 * Compares the query parameters of links that share one endpoint and derives a paging pattern from
 * the parameter whose value changes between them. A first pass parses each sample and collects its
 * query; a second folds the queries into one list of parameters, each marked constant or varying.
 * The constant ones become static parameters, and a varying one with a known paging name decides
 * the kind. One sample that does not parse or has another endpoint ends the analysis with no
 * answer.
 */
#include "type_detector/pagination_url.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/url.h"

namespace tarnwhisk::type_detector {
namespace {

using types::PaginationUrlPattern;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Array order is priority: find_if takes the first name listed here that varies, whatever its
// place in the link.
constexpr std::array<std::string_view, 6> kTokenParams = {"cursor", "next_token", "continuation_token",
                                                          "after",  "before",     "start"};
constexpr std::array<std::string_view, 5> kPageParams = {"page", "page_number", "p", "offset", "skip"};
constexpr std::array<std::string_view, 6> kSizeParams = {"limit", "per_page", "page_size", "size", "l", "count"};

// One query parameter: its first value, and whether any sample gave it another.
struct Parameter {
  std::string name;
  std::string value;
  // Set by two different values, not by absence: a parameter that some sample lacks can still be
  // constant.
  bool varying = false;
};

// Scheme, host, port and path together make the endpoint; the query is left out because that is
// where page links may differ.
std::string base_of(const support::Url& url) {
  std::string host = url.host.value_or("");
  if (url.port) host += ":" + std::to_string(*url.port);
  return url.scheme + "://" + host + url.path;
}

// "+" and digits only, within 64 bits.
std::optional<std::uint64_t> unsigned_number(std::string_view text) {
  if (text.starts_with('-')) return std::nullopt;
  const std::string_view digits = text.starts_with('+') ? text.substr(1) : text;
  if (!support::is_all_digits(digits)) return std::nullopt;
  return support::parse_integer<std::uint64_t>(digits);
}

const std::string* first_value(const Pairs& query, std::string_view name) {
  const auto found = std::ranges::find(query, name, &std::pair<std::string, std::string>::first);
  return found == query.end() ? nullptr : &found->second;
}

}  // namespace

std::optional<PaginationUrlPattern> analyze_pagination_pattern(std::span<const std::string_view> samples) {
  if (samples.size() < 2) return std::nullopt;
  std::vector<Pairs> queries;
  std::string base;
  for (const std::string_view sample : samples) {
    const Result<support::Url> url = support::Url::parse(sample);
    if (!url) return std::nullopt;
    std::string this_base = base_of(*url);
    if (queries.empty()) {
      base = std::move(this_base);
    } else if (this_base != base) {
      return std::nullopt;
    }
    queries.push_back(support::parse_form(url->query.value_or("")));
  }
  // In order of first appearance; a link may carry many parameters, so they are found by name through an index whose
  // keys view the names held by `queries`.
  std::vector<Parameter> parameters;
  // Built only once `queries` is complete, since its keys point into the strings there. It stores
  // indexes rather than pointers because `parameters` still grows and may move its elements.
  boost::unordered_flat_map<std::string_view, std::size_t> positions;
  for (const Pairs& query : queries) {
    for (const auto& [name, value] : query) {
      const auto [at, added] = positions.try_emplace(std::string_view(name), parameters.size());
      if (added) {
        parameters.push_back(Parameter{name, value});
      } else if (parameters[at->second].value != value) {
        parameters[at->second].varying = true;
      }
    }
  }
  const auto find = [&](std::string_view name) -> const Parameter* {
    const auto found = positions.find(name);
    return found == positions.end() ? nullptr : &parameters[found->second];
  };
  const auto varying = [&](std::string_view name) {
    const Parameter* parameter = find(name);
    return parameter != nullptr && parameter->varying;
  };

  PaginationUrlPattern pattern;
  pattern.base_url = base;
  for (const Parameter& parameter : parameters) {
    if (!parameter.varying) pattern.static_params.emplace_back(parameter.name, parameter.value);
  }
  const Pairs& first = queries[0];
  // A cursor beats a page number: with both `after` and `page` varying, the result is a
  // CursorToken for `after`. The first sample may lack the parameter while later ones differ in
  // it; the sample value is then empty.
  if (const auto token = std::ranges::find_if(kTokenParams, varying); token != kTokenParams.end()) {
    const std::string* value = first_value(first, *token);
    pattern.kind = PaginationUrlPattern::CursorToken{std::string(*token), value ? *value : ""};
    return pattern;
  }
  const auto page = std::ranges::find_if(kPageParams, varying);
  if (page == kPageParams.end()) return std::nullopt;
  PaginationUrlPattern::PageNumber number{.page_param = std::string(*page)};
  const auto size = std::ranges::find_if(kSizeParams, [&](std::string_view name) { return find(name) != nullptr; });
  if (size != kSizeParams.end()) {
    number.size_param = std::string(*size);
    const Parameter* parameter = find(*size);
    std::optional<std::uint64_t> page_size;
    if (!parameter->varying) page_size = unsigned_number(parameter->value);
    // A size that varies, or a constant one that is no number, falls back to the first sample's
    // value: limit=20 followed by limit=50 gives 20. With no number there either, the page size
    // stays absent.
    if (!page_size) {
      const std::string* value = first_value(first, *size);
      if (value) page_size = unsigned_number(*value);
    }
    number.page_size = page_size;
    // A constant size is written as the size parameter, not a second time among the static ones.
    if (page_size) std::erase_if(pattern.static_params, [&](const auto& pair) { return pair.first == *size; });
  }
  const std::string* sample_page = first_value(first, *page);
  // With three samples that have no page, page=2 and page=3, `page` varies but the first sample
  // has none, so 1 is used. A first value that is no unsigned number gives 1 too.
  number.sample_page = sample_page ? unsigned_number(*sample_page).value_or(1) : 1;
  pattern.kind = std::move(number);
  return pattern;
}

}  // namespace tarnwhisk::type_detector
