#include "engine/match_counter.h"

namespace tarnwhisk::engine {
namespace {

std::size_t thread_stripe() {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t stripe = next.fetch_add(1, std::memory_order_relaxed);
  return stripe;
}

}  // namespace

void MatchCounter::add() {
  stripes_[thread_stripe() % kStripes].count.fetch_add(1, std::memory_order_relaxed);
  if (!listed_.flag.load(std::memory_order_relaxed)) listed_.flag.store(true, std::memory_order_relaxed);
}

std::uint64_t MatchCounter::value() const {
  std::uint64_t total = 0;
  for (const Stripe& stripe : stripes_) total += stripe.count.load(std::memory_order_relaxed);
  return total;
}

void MatchCounter::reset() {
  listed_.flag.store(false, std::memory_order_relaxed);
  for (Stripe& stripe : stripes_) stripe.count.store(0, std::memory_order_relaxed);
}

}  // namespace tarnwhisk::engine
