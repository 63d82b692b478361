// Threads for work that blocks: file operations, loading, name lookups. Workers of the runtime never block; they hand
// such work here (see blocking.h for awaiting it).
//
// Threads start when work finds none idle, up to a limit, and end after a while without work. Thread-safe.

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace tarnwhisk::runtime {

class BlockingPool {
 public:
  using Job = std::move_only_function<void()>;

  explicit BlockingPool(std::size_t max_threads = 64);
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;
  // Closes the pool without waiting.
  ~BlockingPool();

  // Queues `job`. False, with the job dropped, once the pool is closed or when no thread can start at all.
  bool submit(Job job);

  // Refuses further jobs and drops those not yet started; then waits up to `grace` for the running ones to end.
  // Those still running afterwards finish on their own. True when none was left running.
  bool close(std::chrono::nanoseconds grace);

  // Opaque; shared with the threads and tasks that use it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarnwhisk::runtime
