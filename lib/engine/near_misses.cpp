// The ranking of the attempts that came closest to answering a request.

#include <algorithm>
#include <tuple>

#include "engine/match_report.h"

namespace tarnwhisk::engine::diagnostics {
namespace {

// Smaller is closer. Whether the mock is enabled plays no part: a disabled mock that meets every criterion is the
// closest miss there is.
struct Closeness {
  std::size_t failed = 0;
  std::size_t passed = 0;
  std::size_t shared_segments = 0;
  std::uint32_t priority = 0;

  explicit Closeness(const MatchAttempt& attempt)
      : failed(attempt.failed_count()),
        passed(attempt.passed_count()),
        shared_segments(attempt.shared_segments),
        priority(attempt.priority) {}

  bool operator<(const Closeness& other) const {
    return std::tie(failed, other.passed, other.shared_segments, other.priority) <
           std::tie(other.failed, passed, shared_segments, priority);
  }
};

}  // namespace

std::vector<const MatchAttempt*> MatchReport::near_misses(std::size_t limit) const {
  std::vector<std::pair<Closeness, const MatchAttempt*>> candidates;
  for (const MatchAttempt& attempt : attempts) {
    if (!attempt.is_match()) candidates.emplace_back(Closeness(attempt), &attempt);
  }
  // Pointers into `attempts` order ties by report order, which makes the sort stable.
  std::ranges::sort(candidates, [](const auto& left, const auto& right) {
    if (left.first < right.first) return true;
    if (right.first < left.first) return false;
    return left.second < right.second;
  });
  std::vector<const MatchAttempt*> closest;
  closest.reserve(std::min(limit, candidates.size()));
  for (const auto& [closeness, attempt] : candidates) {
    if (closest.size() == limit) break;
    closest.push_back(attempt);
  }
  return closest;
}

}  // namespace tarnwhisk::engine::diagnostics
