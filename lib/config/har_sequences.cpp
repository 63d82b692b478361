/*
 * Groups mocks by a text key built from their match criteria, then limits the earlier members of a
 * group to one use when the recorded answers differ. Groups hold indexes into the caller's vector,
 * so its order must not change between grouping and marking. A mock without a key joins no group
 * and is left as it is.
 */
#include "config/har_sequences.h"

#include <algorithm>
#include <utility>

#include "json/writer.h"
#include "support/string_map.h"

namespace tarnwhisk::config {
namespace {

// Each piece with its length in front, so that no two different lists of pieces give the same text.
void append_piece(std::string& key, std::string_view piece) {
  // The lists `ab`, `c` and `a`, `bc` give `2:ab1:c` and `1:a2:bc`; plain joining would give `abc`
  // for both.
  key += std::to_string(piece.size());
  key += ':';
  key += piece;
}

template <typename Map, typename Text>
void append_sorted_pairs(std::string& key, const Map& map, Text text) {
  std::vector<std::pair<std::string_view, std::string>> pairs;
  pairs.reserve(map.size());
  for (const auto& [name, value] : map) pairs.emplace_back(name, text(value));
  // Sorting makes the key independent of the map's iteration order, and the count written next
  // marks where this map's pairs end.
  std::ranges::sort(pairs);
  append_piece(key, std::to_string(pairs.size()));
  for (const auto& [name, value] : pairs) {
    append_piece(key, name);
    append_piece(key, value);
  }
}

bool same_answer(const std::optional<ResponseConfig>& member, const StructuredResponse& reference) {
  const auto* structured = member ? std::get_if<StructuredResponse>(&member->form) : nullptr;
  return structured && structured->status == reference.status && structured->body == reference.body &&
         structured->file == reference.file && structured->template_text == reference.template_text;
}

bool group_differs(const std::vector<MockConfig>& mocks, const std::vector<std::size_t>& group) {
  const std::optional<ResponseConfig>& reference = mocks[group.back()].response;
  const auto members = std::span(group).first(group.size() - 1);
  if (!reference) return std::ranges::any_of(members, [&](std::size_t at) { return mocks[at].response.has_value(); });
  const auto* structured = std::get_if<StructuredResponse>(&reference->form);
  // A last answer of another form is not compared, so the group counts as differing even when its
  // members are identical.
  if (!structured) return true;
  return !std::ranges::all_of(members, [&](std::size_t at) { return same_answer(mocks[at].response, *structured); });
}

}  // namespace

std::optional<std::string> match_key(const MockConfig& mock) {
  if (!mock.match) return std::nullopt;
  const MatchConfig& match = *mock.match;
  const std::string* operation = nullptr;
  if (match.graphql) {
    operation = std::get_if<std::string>(&match.graphql->form);
    if (!operation) return std::nullopt;
  }
  std::string key;
  append_piece(key, std::to_string(match.methods.size()));
  for (const std::string& method : match.methods) append_piece(key, method);
  append_piece(key, std::to_string(match.urls.size()));
  for (const std::string& url : match.urls) append_piece(key, url);
  // The marker keeps a mock without an operation (`-`) apart from one whose operation name is
  // empty (`G0:`).
  key += operation ? "G" : "-";
  if (operation) append_piece(key, *operation);
  append_sorted_pairs(key, match.query, [](const std::string& value) { return value; });
  append_sorted_pairs(key, match.body, [](const json::Value& value) { return json::to_string(value); });
  return key;
}

void sequence_repeated_requests(std::vector<MockConfig>& mocks) {
  support::StringMap<std::vector<std::size_t>> groups;
  for (std::size_t at = 0; at < mocks.size(); ++at) {
    if (auto key = match_key(mocks[at])) groups[*std::move(key)].push_back(at);
  }
  for (const auto& [key, group] : groups) {
    if (group.size() < 2 || !group_differs(mocks, group)) continue;
    // Indexes were added in ascending order, so of members 0, 3 and 5 the first two become `once`
    // and 5 stays unlimited.
    for (const std::size_t at : std::span(group).first(group.size() - 1)) mocks[at].once = true;
  }
}

}  // namespace tarnwhisk::config
