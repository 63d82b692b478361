#include "runtime/turn_lock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <fmt/format.h>

#include "runtime/block_on.h"
#include "runtime/channel.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

using namespace std::chrono_literals;

// Takes a turn and holds it across a wait, noting when it came and when it ended.
Task<> take_turn(TurnLock& lock, std::vector<std::string>& log, int task) {
  const TurnLock::Turn turn = co_await lock.take();
  log.push_back(fmt::format("{} in", task));
  co_await sleep_for(1ms);
  log.push_back(fmt::format("{} out", task));
}

// Takes a turn and holds it across a wait, counting the tasks inside at once; says when the turn is over.
Task<> take_turn_counting(TurnLock& lock, std::atomic<int>& inside, std::atomic<int>& most, UnboundedSender<int> done) {
  {
    const TurnLock::Turn turn = co_await lock.take();
    most = std::max(most.load(), ++inside);
    co_await sleep_for(100us);
    --inside;
  }
  done.send(1);
}

Task<> take_and_fail(TurnLock& lock) {
  const TurnLock::Turn turn = co_await lock.take();
  throw std::runtime_error("failed while holding the turn");
}

// The turn, taken on the calling thread; the lock is free.
std::optional<TurnLock::Turn> take_now(TurnLock& lock) {
  return block_on([](TurnLock& free) -> Task<std::optional<TurnLock::Turn>> { co_return co_await free.take(); }(lock));
}

// Runs `task` on a context of its own for at most `limit`; whether it ended. A task that has not is destroyed with
// the context, where it waits.
bool ends_within(Task<> task, std::chrono::milliseconds limit) {
  boost::asio::io_context context;
  bool ended = false;
  boost::asio::co_spawn(context, std::move(task), [&](const std::exception_ptr&) { ended = true; });
  context.run_for(limit);
  return ended;
}

TEST(TurnLock, GivesTurnsOneAtATimeInTheOrderAsked) {
  TurnLock lock;
  std::vector<std::string> log;
  boost::asio::io_context context;
  for (int task = 0; task < 4; ++task)
    boost::asio::co_spawn(context, take_turn(lock, log, task), boost::asio::detached);
  context.run();
  EXPECT_EQ(log, (std::vector<std::string>{"0 in", "0 out", "1 in", "1 out", "2 in", "2 out", "3 in", "3 out"}));
}

TEST(TurnLock, KeepsTasksOnDifferentThreadsApart) {
  TurnLock lock;
  auto runtime = unwrap(Runtime::start(3));
  std::atomic<int> inside = 0;
  std::atomic<int> most = 0;
  auto [sender, receiver] = unbounded_channel<int>();
  constexpr int kTasks = 24;
  for (int task = 0; task < kTasks; ++task) {
    runtime->spawn(take_turn_counting(lock, inside, most, sender));
  }
  const int ended = block_on([&]() -> Task<int> {
    int count = 0;
    while (count < kTasks && co_await receiver.receive()) ++count;
    co_return count;
  }());
  EXPECT_EQ(ended, kTasks);
  EXPECT_EQ(most, 1);
}

TEST(TurnLock, ATurnEndsWithTheTaskThatFailsHoldingIt) {
  TurnLock lock;
  EXPECT_THROW(block_on(take_and_fail(lock)), std::runtime_error);
  std::vector<std::string> log;
  EXPECT_TRUE(ends_within(take_turn(lock, log, 1), 5s));
  // A turn given up by assigning over it is free as well.
  TurnLock other;
  std::optional<TurnLock::Turn> turn = take_now(lock);
  *turn = *take_now(other);
  EXPECT_TRUE(ends_within(take_turn(lock, log, 2), 5s));
}

TEST(TurnLock, PassesOverAWaiterThatWasDestroyed) {
  TurnLock lock;
  std::optional<TurnLock::Turn> first = take_now(lock);
  std::vector<std::string> log;
  EXPECT_FALSE(ends_within(take_turn(lock, log, 1), 20ms));

  boost::asio::io_context context;
  boost::asio::co_spawn(context, take_turn(lock, log, 2), boost::asio::detached);
  context.run_for(20ms);
  EXPECT_TRUE(log.empty());
  first.reset();
  context.run_for(5s);
  EXPECT_EQ(log, (std::vector<std::string>{"2 in", "2 out"}));
  EXPECT_TRUE(ends_within(take_turn(lock, log, 3), 5s));
}

}  // namespace
}  // namespace tarnwhisk::runtime
