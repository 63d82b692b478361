/*
 * Checks that `in_parallel` runs each part once on a thread of its own, with part 0 on the caller,
 * and reports failures only after all parts have ended.
 */
#include "runtime/parallel.h"

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

TEST(InParallel, RunsEveryPartOnceAndTheFirstOnTheCallingThread) {
  std::vector<int> runs(6);
  std::vector<std::thread::id> threads(6);
  // Each part writes only its own elements, so the vectors need no lock.
  in_parallel(6, [&](std::size_t part) {
    ++runs[part];
    threads[part] = std::this_thread::get_id();
  });
  EXPECT_EQ(runs, std::vector<int>(6, 1));
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  EXPECT_EQ(std::set(threads.begin(), threads.end()).size(), 6u);
  in_parallel(0, [&](std::size_t) { FAIL() << "no part to run"; });
}

TEST(InParallel, ThrowsTheFirstFailureByPartOnceEveryPartHasEnded) {
  std::atomic<int> ended = 0;
  try {
    // Parts 2 and 3 both throw. The lower number wins, whichever happens to throw first.
    in_parallel(4, [&](std::size_t part) {
      ++ended;
      if (part == 2) throw std::runtime_error("two");
      if (part == 3) throw std::runtime_error("three");
    });
    FAIL() << "nothing thrown";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "two");
  }
  EXPECT_EQ(ended.load(), 4);
}

}  // namespace
}  // namespace tarnwhisk::runtime
