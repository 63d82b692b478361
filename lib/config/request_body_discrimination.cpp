#include "config/request_body_discrimination.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "config/har_sequences.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/string_map.h"

namespace tarnwhisk::config {
namespace {

constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxContainedBody = 2048;
constexpr std::uint64_t kMaxWindowSteps = std::uint64_t{1} << 28;

std::size_t segment_count(std::string_view path) {
  return std::ranges::count_if(path, [](char c) { return c == '.' || c == '['; });
}

bool fewer_segments_first(std::string_view left, std::string_view right) {
  const std::size_t left_count = segment_count(left);
  const std::size_t right_count = segment_count(right);
  if (left_count != right_count) return left_count < right_count;
  return left < right;
}

bool pairwise_distinct(std::vector<std::string> texts) {
  std::ranges::sort(texts);
  return std::ranges::adjacent_find(texts) == texts.end();
}

std::optional<std::vector<support::StringMap<json::Value>>> flatten_all(const std::vector<std::string_view>& texts) {
  std::vector<support::StringMap<json::Value>> flattened;
  for (std::string_view text : texts) {
    auto value = json::parse(text);
    if (!value) return std::nullopt;
    std::string path;
    collect(*value, path, 0, flattened.emplace_back());
  }
  return flattened;
}

bool try_field(std::vector<MockConfig>& mocks, const std::vector<std::size_t>& group,
               const std::vector<std::string_view>& texts) {
  auto flattened = flatten_all(texts);
  if (!flattened) return false;
  const auto path = discriminate_by_field(*flattened);
  if (!path) return false;
  for (std::size_t member = 0; member < group.size(); ++member) {
    mocks[group[member]].match->body = {{"$." + *path, (*flattened)[member].at(*path)}};
  }
  return true;
}

// The texts by length, then by bytes.
std::vector<std::string_view> by_length(std::vector<std::string_view> texts) {
  std::ranges::sort(texts, [](std::string_view left, std::string_view right) {
    return left.size() != right.size() ? left.size() < right.size() : left < right;
  });
  return texts;
}

// The bytes that `any_contained` reads: each text once for every shorter length among the others.
std::uint64_t window_steps(const std::vector<std::string_view>& sorted) {
  std::uint64_t remaining = 0;
  for (std::string_view text : sorted) remaining += text.size();
  std::uint64_t steps = 0;
  for (auto first = sorted.begin(); first != sorted.end();) {
    const auto longer = std::ranges::upper_bound(first, sorted.end(), first->size(), {}, &std::string_view::size);
    for (std::string_view text : std::ranges::subrange(first, longer)) remaining -= text.size();
    steps += remaining;
    first = longer;
  }
  return steps;
}

// Whether one of the texts, sorted by length, occurs inside another; equal texts count. A text can only lie inside
// a longer one: each text is scanned once for every shorter length among the others, with a rolling hash over its
// windows of that length, so the work grows with the number of texts rather than with their pairs.
bool any_contained(const std::vector<std::string_view>& sorted) {
  if (std::ranges::adjacent_find(sorted) != sorted.end()) return true;
  constexpr std::uint64_t kModulus = (std::uint64_t{1} << 61) - 1;
  constexpr std::uint64_t kBase = 1'000'003;
  const auto times = [](std::uint64_t left, std::uint64_t right) {
    const unsigned __int128 product = static_cast<unsigned __int128>(left) * right;
    const std::uint64_t folded =
        static_cast<std::uint64_t>(product & kModulus) + static_cast<std::uint64_t>(product >> 61);
    return folded >= kModulus ? folded - kModulus : folded;
  };
  const auto plus = [](std::uint64_t left, std::uint64_t right) {
    const std::uint64_t sum = left + right;
    return sum >= kModulus ? sum - kModulus : sum;
  };
  const auto hash = [&](std::string_view text) {
    std::uint64_t value = 0;
    for (const unsigned char c : text) value = plus(times(value, kBase), c + 1);
    return value;
  };
  for (auto first = sorted.begin(); first != sorted.end();) {
    const std::size_t length = first->size();
    const auto longer = std::ranges::upper_bound(first, sorted.end(), length, {}, &std::string_view::size);
    boost::unordered_flat_map<std::uint64_t, std::vector<std::string_view>> of_hash;
    for (std::string_view text : std::ranges::subrange(first, longer)) of_hash[hash(text)].push_back(text);
    std::uint64_t leading = 1;  // kBase to the power length - 1, which the byte leaving a window was multiplied by.
    for (std::size_t at = 1; at < length; ++at) leading = times(leading, kBase);
    for (std::string_view text : std::ranges::subrange(longer, sorted.end())) {
      std::uint64_t window = hash(text.substr(0, length));
      for (std::size_t at = 0;; ++at) {
        if (const auto* found = support::lookup(of_hash, window)) {
          const std::string_view piece = text.substr(at, length);
          if (std::ranges::find(*found, piece) != found->end()) return true;
        }
        if (at + length == text.size()) break;
        const auto leaving = static_cast<unsigned char>(text[at]) + 1U;
        const auto entering = static_cast<unsigned char>(text[at + length]) + 1U;
        window = plus(times(plus(window, kModulus - times(leaving, leading)), kBase), entering);
      }
    }
    first = longer;
  }
  return false;
}

void try_contains(std::vector<MockConfig>& mocks, const std::vector<std::size_t>& group,
                  const std::vector<std::string_view>& texts) {
  if (std::ranges::any_of(texts,
                          [](std::string_view text) { return text.empty() || text.size() > kMaxContainedBody; })) {
    return;
  }
  // Bodies of very many lengths would take long to compare; such a group is left as it was, like one whose bodies
  // are too long.
  const std::vector<std::string_view> sorted = by_length(texts);
  if (window_steps(sorted) > kMaxWindowSteps || any_contained(sorted)) return;
  for (std::size_t member = 0; member < group.size(); ++member) {
    mocks[group[member]].match->body = {{"@" + std::string(texts[member]), json::Value(true)}};
  }
}

}  // namespace

void collect(const json::Value& value, std::string& path, std::size_t depth, support::StringMap<json::Value>& leaves) {
  if (depth > kMaxDepth || value.is_null()) return;
  const std::size_t length = path.size();
  if (const json::Array* array = value.if_array()) {
    for (std::size_t index = 0; index < array->size(); ++index) {
      path += fmt::format("[{}]", index);
      collect((*array)[index], path, depth + 1, leaves);
      path.resize(length);
    }
  } else if (const json::Object* object = value.if_object()) {
    for (const auto& member : *object) {
      const std::string_view name = member.key();
      if (name.empty() || name.find_first_of(".[]") != std::string_view::npos) continue;
      if (!path.empty()) path += '.';
      path += name;
      collect(member.value(), path, depth + 1, leaves);
      path.resize(length);
    }
  } else if (!path.empty()) {
    leaves.insert_or_assign(path, value);
  }
}

std::optional<std::string> discriminate_by_field(const std::vector<support::StringMap<json::Value>>& bodies) {
  if (bodies.empty()) return std::nullopt;
  std::vector<std::string_view> candidates;
  for (const auto& [path, value] : bodies.front()) {
    if (std::ranges::all_of(bodies, [&](const auto& body) { return body.contains(path); })) candidates.push_back(path);
  }
  std::ranges::sort(candidates, fewer_segments_first);
  for (std::string_view path : candidates) {
    std::vector<std::string> texts;
    texts.reserve(bodies.size());
    for (const auto& body : bodies) texts.push_back(json::to_string(body.find(path)->second));
    if (pairwise_distinct(std::move(texts))) return std::string(path);
  }
  return std::nullopt;
}

void discriminate_by_request_body(std::vector<MockConfig>& mocks,
                                  const std::vector<std::optional<std::string>>& bodies) {
  support::StringMap<std::vector<std::size_t>> groups;
  for (std::size_t at = 0; at < mocks.size(); ++at) {
    if (auto key = match_key(mocks[at])) groups[*std::move(key)].push_back(at);
  }
  for (const auto& [key, group] : groups) {
    if (group.size() < 2) continue;
    std::vector<std::string_view> texts;
    for (const std::size_t at : group) {
      texts.push_back(at < bodies.size() && bodies[at] ? std::string_view(*bodies[at]) : std::string_view());
    }
    if (std::ranges::all_of(texts, [&](std::string_view text) { return text == texts.front(); })) continue;
    if (!try_field(mocks, group, texts)) try_contains(mocks, group, texts);
  }
}

}  // namespace tarnwhisk::config
