#include "runtime/waiter.h"

#include <chrono>
#include <thread>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(WaiterWaitUntil, GivesUpAtTheDeadlineUnlessWoken) {
  Waiter waiter;
  const auto start = Clock::now();
  EXPECT_FALSE(block_on(waiter.wait_until(start + 20ms)));
  EXPECT_GE(Clock::now() - start, 20ms);

  // A wake that came before the wait counts; one from another thread ends the wait early.
  waiter.wake();
  EXPECT_TRUE(block_on(waiter.wait_until(Clock::now() + 10s)));
  std::thread waker([&] {
    std::this_thread::sleep_for(20ms);
    waiter.wake();
  });
  const auto woken = Clock::now();
  EXPECT_TRUE(block_on(waiter.wait_until(Clock::time_point::max())));
  EXPECT_LT(Clock::now() - woken, 5s);
  waker.join();
}

}  // namespace
}  // namespace tarnwhisk::runtime
