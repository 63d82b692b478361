// Timing and reporting for native benchmarks. Each is a `main` that measures and calls `report` for every figure.

#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "json/writer.h"

namespace tarnwhisk::bench {

// Keeps the compiler from dropping the computation of `value`.
template <typename T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

// The seconds that `work()` takes, at best of `rounds`.
template <typename Work>
double best_seconds(Work work, int rounds = 5) {
  double best = std::numeric_limits<double>::infinity();
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The calls a second of `call(index)`, when each of `threads` threads makes `count` of them.
template <typename Call>
double rate(std::size_t count, Call call, std::size_t threads = 1) {
  const double seconds = best_seconds([&] {
    std::vector<std::jthread> running;
    running.reserve(threads);
    for (std::size_t thread = 0; thread < threads; ++thread) {
      running.emplace_back([&] {
        for (std::size_t index = 0; index < count; ++index) call(index);
      });
    }
  });
  return static_cast<double>(count * threads) / seconds;
}

enum class Bound : bool { AtLeast, AtMost };

// Prints one row of the table, as a line of JSON.
inline void report(std::string_view name, double result, Bound bound, double target) {
  fmt::print("{{\"name\":{},\"result\":{},\"{}\":{}}}\n", json::quote(name), result,
             bound == Bound::AtLeast ? "atLeast" : "atMost", target);
}

}  // namespace tarnwhisk::bench
