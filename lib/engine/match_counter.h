// How many requests a mock id has answered. The count is striped over cache lines, so that workers answering with
// the same mock do not contend; reading it sums the stripes.

#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tarnwhisk::engine {

class MatchCounter {
 public:
  void add();

  std::uint64_t value() const;

  // Whether the id has matched since the counts were last reset: only those are listed.
  bool listed() const { return listed_.flag.load(std::memory_order_relaxed); }

  void reset();

 private:
  static constexpr std::size_t kStripes = 8;
  struct alignas(64) Stripe {
    std::atomic<std::uint64_t> count{0};
  };
  struct alignas(64) Listed {
    std::atomic<bool> flag{false};
  };

  std::array<Stripe, kStripes> stripes_;
  Listed listed_;
};

}  // namespace tarnwhisk::engine
