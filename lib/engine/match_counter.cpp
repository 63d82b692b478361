/*
 * Counts matches in eight separately aligned counters, allocated by the first `add` and freed by
 * the destructor. `add` raises the counter that its thread was dealt, and `value` sums them all.
 * `reset` zeroes them in place, so a pointer once stored stays valid for the counter's whole life.
 */
#include "engine/match_counter.h"

#include <array>

namespace tarnwhisk::engine {

struct MatchCounter::Stripes {
  static constexpr std::size_t kCount = 8;
  struct alignas(64) Stripe {
    std::atomic<std::uint64_t> count{0};
  };
  std::array<Stripe, kCount> stripes;
};

namespace {

// Threads are numbered in the order of their first call, across all counters. The caller takes the
// number modulo 8, so the ninth thread (number 8) shares stripe 0 with the first.
std::size_t thread_stripe() {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t stripe = next.fetch_add(1, std::memory_order_relaxed);
  return stripe;
}

}  // namespace

MatchCounter::~MatchCounter() { delete stripes_.load(std::memory_order_relaxed); }

MatchCounter::Stripes* MatchCounter::stripes() {
  Stripes* current = stripes_.load(std::memory_order_acquire);
  if (current != nullptr) return current;
  auto* made = new Stripes;
  // Two workers may make them at once: the first one stored is kept.
  if (stripes_.compare_exchange_strong(current, made, std::memory_order_acq_rel, std::memory_order_acquire)) {
    return made;
  }
  // The failed exchange has put the winner's pointer in `current`; `made` was never published, so
  // no other thread can hold it.
  delete made;
  return current;
}

void MatchCounter::add() {
  stripes()->stripes[thread_stripe() % Stripes::kCount].count.fetch_add(1, std::memory_order_relaxed);
  // Tested before it is set, so that repeated matches only read the cache line that `stripes_`
  // also sits on.
  if (!listed_.load(std::memory_order_relaxed)) listed_.store(true, std::memory_order_relaxed);
}

std::uint64_t MatchCounter::value() const {
  const Stripes* current = stripes_.load(std::memory_order_acquire);
  if (current == nullptr) return 0;
  std::uint64_t total = 0;
  // Not a snapshot: a match counted while the loop runs may or may not be in the sum.
  for (const Stripes::Stripe& stripe : current->stripes) total += stripe.count.load(std::memory_order_relaxed);
  return total;
}

void MatchCounter::reset() {
  listed_.store(false, std::memory_order_relaxed);
  Stripes* current = stripes_.load(std::memory_order_acquire);
  if (current == nullptr) return;
  for (Stripes::Stripe& stripe : current->stripes) stripe.count.store(0, std::memory_order_relaxed);
}

}  // namespace tarnwhisk::engine
