#include "config/request_body_discrimination.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "config/har_sequences.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/string_map.h"

namespace tarnwhisk::config {
namespace {

constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxContainedBody = 2048;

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

void try_contains(std::vector<MockConfig>& mocks, const std::vector<std::size_t>& group,
                  const std::vector<std::string_view>& texts) {
  if (std::ranges::any_of(texts,
                          [](std::string_view text) { return text.empty() || text.size() > kMaxContainedBody; })) {
    return;
  }
  // Equal texts contain each other, and a text can only lie inside a longer one. The search is linear in the
  // lengths, so that recorded bodies cannot make each test cost their product.
  std::vector<std::string_view> by_length = texts;
  std::ranges::sort(by_length, [](std::string_view left, std::string_view right) {
    return left.size() != right.size() ? left.size() < right.size() : left < right;
  });
  if (std::ranges::adjacent_find(by_length) != by_length.end()) return;
  for (auto shorter = by_length.begin(); shorter != by_length.end(); ++shorter) {
    const auto longer =
        std::ranges::upper_bound(shorter, by_length.end(), shorter->size(), {}, &std::string_view::size);
    for (std::string_view text : std::ranges::subrange(longer, by_length.end())) {
      if (::memmem(text.data(), text.size(), shorter->data(), shorter->size())) return;
    }
  }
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
