// Work split into parts that run side by side on threads of their own, for a call that must finish sooner than one
// thread can do it.

#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnwhisk::runtime {

// Runs `work(part)` for every part from 0 to `parts` - 1 and returns once all have ended: the first on the calling
// thread, each other on a thread started for it, or on the calling thread when no thread can be started. The first
// failure of a part, by part, is thrown again once every part has ended.
template <typename Work>
void in_parallel(std::size_t parts, const Work& work) {
  std::vector<std::exception_ptr> failures(parts);
  const auto run = [&](std::size_t part) {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> threads;
    threads.reserve(parts > 0 ? parts - 1 : 0);
    for (std::size_t part = 1; part < parts; ++part) {
      try {
        threads.emplace_back(run, part);
      } catch (const std::system_error&) {
        run(part);
      }
    }
    if (parts > 0) run(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace tarnwhisk::runtime
