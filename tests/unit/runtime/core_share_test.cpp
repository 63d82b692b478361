/*
 * Checks that the process-wide shares are limited to the usable CPUs and are handed out in order.
 * One helper occupies every share from threads of its own, so that later requests have to queue.
 * The tests then let go of shares one at a time and record who is served. Since the shares are
 * common to the process, each test must give back all it took.
 */
#include "runtime/core_share.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/worker_count.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

// Holds every share of the process on threads of its own until `release` is called for each.
class AllHeld {
 public:
  // Uses one thread per share, because a thread that already holds one is given more without
  // waiting. Returns only when all shares are held.
  AllHeld() {
    for (std::size_t i = 0; i < CoreShare::capacity(); ++i) {
      holders_.emplace_back([this] {
        const std::optional<CoreShare> share = CoreShare::take({});
        ++holding_;
        std::unique_lock lock(mutex_);
        released_.wait(lock, [&] { return releases_ > 0; });
        --releases_;
      });
    }
    while (holding_ < CoreShare::capacity()) std::this_thread::yield();
  }
  ~AllHeld() {
    release(holders_.size());
    for (std::jthread& holder : holders_) holder.join();
  }

  // Wakes all holders, but each one that leaves uses up one release, so exactly `count` of them
  // go.
  void release(std::size_t count) {
    std::lock_guard lock(mutex_);
    releases_ += count;
    released_.notify_all();
  }

 private:
  std::atomic<std::size_t> holding_ = 0;
  std::mutex mutex_;
  std::condition_variable released_;
  std::size_t releases_ = 0;
  std::vector<std::jthread> holders_;
};

// A waiter in line: it records when it is asked whether to give up, and gives up once told to.
struct Waiter {
  std::atomic<bool> waiting = false;
  std::atomic<bool> leave = false;
  // Captures `this`, so a waiter must stay where it was built; its atomics already rule out
  // copying and moving.
  std::function<bool()> give_up = [this] {
    waiting = true;
    return leave.load();
  };
};

TEST(CoreShare, TheProcessHasAShareForEachUsableCpu) { EXPECT_EQ(CoreShare::capacity(), usable_cpu_count()); }

TEST(CoreShare, WaitersGetTheirSharesInTheOrderTheyAskedAndThoseWhoGiveUpLeaveTheLine) {
  std::vector<int> served;
  std::mutex served_lock;
  Waiter waiters[3];
  {
    AllHeld held;
    std::vector<std::jthread> threads;
    for (int i = 0; i < 3; ++i) {
      // The next thread starts only after this one has been asked whether to give up, which fixes
      // the order of the line.
      threads.emplace_back([&, i] {
        const std::optional<CoreShare> share = CoreShare::take(waiters[i].give_up);
        std::lock_guard lock(served_lock);
        // Giving up is recorded as a negative number, so waiter 1 appears as -2.
        served.push_back(share ? i : -1 - i);
      });
      while (!waiters[i].waiting) std::this_thread::yield();
    }
    waiters[1].leave = true;
    threads[1].join();
    EXPECT_EQ(served, std::vector<int>{-2});
    held.release(1);
    // Joining before the next release keeps the order of `served` certain.
    threads[0].join();
    held.release(1);
    threads[2].join();
  }
  EXPECT_EQ(served, (std::vector<int>{-2, 0, 2}));
}

TEST(CoreShare, AThreadThatHoldsAShareGetsAnotherAtOnceAndWidensOverTheFreeOnes) {
  std::optional<CoreShare> outer = CoreShare::take({});
  ASSERT_TRUE(outer);
  {
    // The callback would give up at once, so getting a share proves that there was no wait.
    const std::optional<CoreShare> nested = CoreShare::take([] { return true; });
    EXPECT_TRUE(nested);
  }
  const std::size_t spare = CoreShare::capacity() - 1;
  // Asks for five more than are free and gets only the free ones. The result is the total widened
  // so far: with 8 shares both calls return 7.
  EXPECT_EQ(outer->widen(spare + 5), spare);
  EXPECT_EQ(outer->widen(1), spare);
  outer.reset();
  // Every share came back, the widened ones too.
  const AllHeld held;
}

}  // namespace
}  // namespace tarnwhisk::runtime
