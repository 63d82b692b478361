#include "consolidator/shape.h"

#include <algorithm>

#include "consolidator/response_reading.h"
#include "json/reader.h"

namespace tarnwhisk::consolidator {
namespace {

constexpr std::size_t kCompareDepth = 16;

bool same_scalar_kind(const json::Value& a, const json::Value& b) {
  if (b.is_bool()) return a.is_bool();
  if (b.is_number()) return a.is_number();
  return a.is_string();
}

}  // namespace

bool values_compatible(const json::Value& a, const json::Value& b, std::size_t depth, bool lenient) {
  if (depth >= kCompareDepth) return true;
  // A record answered as null beside one answered in full is "not found" beside "found": another answer, which no
  // mock of the found ones may give. In array elements, compared leniently, it is a member that is only sometimes set.
  if (a.is_null() || b.is_null()) return lenient || !(a.is_object() || b.is_object());
  if (b.is_bool() || b.is_number() || b.is_string()) return same_scalar_kind(a, b);
  if (b.is_array()) {
    if (!a.is_array()) return false;
    const auto& left = a.get_array();
    const auto& right = b.get_array();
    return left.empty() || right.empty() || values_compatible(left.front(), right.front(), depth + 1, true);
  }
  if (!a.is_object()) return false;
  const auto& left = a.get_object();
  const auto& right = b.get_object();
  if (!lenient && left.size() != right.size()) return false;
  return std::all_of(left.begin(), left.end(), [&](const auto& member) {
    const auto* other = right.if_contains(member.key());
    return other ? values_compatible(member.value(), *other, depth + 1, lenient) : lenient;
  });
}

namespace {

// A response read once, so that a group's split parses each body a single time.
struct ResponseReading {
  const config::MockConfig* mock;
  std::optional<std::uint16_t> status;
  bool has_body;
  std::optional<json::Value> value;  // None when the body is absent or no JSON.

  explicit ResponseReading(const config::MockConfig& of) : mock(&of), status(response_status(of)) {
    const auto text = response_body_text(of);
    has_body = text.has_value();
    if (text) {
      if (auto parsed = json::parse(*text)) value = std::move(*parsed);
    }
  }
};

bool readings_compatible(const ResponseReading& a, const ResponseReading& b) {
  if (a.status != b.status || !same_behaviour(*a.mock, *b.mock)) return false;
  if (!a.has_body || !b.has_body) return a.has_body == b.has_body;
  if (a.value && b.value) return values_compatible(*a.value, *b.value, 0, false);
  return !a.value && !b.value;
}

}  // namespace

std::vector<std::vector<config::MockConfig>> partition_by_response(std::vector<config::MockConfig> group) {
  // Readings point into `group`, which stays in place until the members move into their partitions.
  std::vector<ResponseReading> representatives;
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t index = 0; index < group.size(); ++index) {
    ResponseReading reading(group[index]);
    const auto fits = std::find_if(representatives.begin(), representatives.end(), [&](const auto& representative) {
      return readings_compatible(representative, reading);
    });
    if (fits == representatives.end()) {
      representatives.push_back(std::move(reading));
      members.push_back({index});
    } else {
      members[static_cast<std::size_t>(fits - representatives.begin())].push_back(index);
    }
  }
  // Partitions of equal size keep the order of their first members, which are ascending.
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
    return a.size() != b.size() ? a.size() > b.size() : a.front() < b.front();
  });
  std::vector<std::vector<config::MockConfig>> partitions(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    partitions[i].reserve(members[i].size());
    for (const auto index : members[i]) partitions[i].push_back(std::move(group[index]));
  }
  return partitions;
}

}  // namespace tarnwhisk::consolidator
