/*
 * Drives `sleep_for` through `block_on` and checks elapsed time on the steady clock: a positive
 * delay has a lower bound, a zero or negative one an upper bound, loose enough for a slow machine.
 */
#include "runtime/timer.h"

#include <chrono>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

using namespace std::chrono_literals;

Task<std::chrono::steady_clock::duration> timed_sleep(std::chrono::nanoseconds delay) {
  const auto start = std::chrono::steady_clock::now();
  co_await sleep_for(delay);
  co_return std::chrono::steady_clock::now() - start;
}

TEST(SleepFor, WaitsAtLeastTheDelay) { EXPECT_GE(block_on(timed_sleep(20ms)), 20ms); }

TEST(SleepFor, ZeroAndNegativeDelaysReturnAtOnce) {
  EXPECT_LT(block_on(timed_sleep(0ns)), 1s);
  EXPECT_LT(block_on(timed_sleep(-5s)), 1s);
}

}  // namespace
}  // namespace tarnwhisk::runtime
