// How many requests a mock id has answered. The count is striped over cache lines, so that workers answering with
// the same mock do not contend; reading it sums the stripes. The stripes are made at the first match, so that the
// many mocks of a large registry that never answer keep one small word each.

#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwhisk::engine {

class MatchCounter {
 public:
  MatchCounter() = default;
  MatchCounter(const MatchCounter&) = delete;
  MatchCounter& operator=(const MatchCounter&) = delete;
  ~MatchCounter();

  void add();

  std::uint64_t value() const;

  // Whether the id has matched since the counts were last reset: only those are listed.
  bool listed() const { return listed_.load(std::memory_order_relaxed); }

  void reset();

 private:
  struct Stripes;

  Stripes* stripes();

  // Written once, then only read on the way to an answer.
  std::atomic<Stripes*> stripes_{nullptr};
  std::atomic<bool> listed_{false};
};

}  // namespace tarnwhisk::engine
