// A wake-up call for one waiting task, given from any thread. The building block of the channels.
//
// A `wake` that finds no task waiting is kept, and the next `wait` returns at once; several such calls count as one.
// At most one task waits at a time, on an executor that runs on one thread at a time, as each worker of the runtime
// does. Thread-safe.

#pragma once

#include <chrono>
#include <memory>

#include "runtime/task.h"

namespace tarnwhisk::runtime {

class Waiter {
 public:
  Waiter();
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  // Resumes, on the waiting task's own executor, after a `wake` that came since the last wait returned. A task that
  // is ended while it waits leaves the waiter as if it had never waited.
  Task<> wait();
  // As `wait`, but gives up at `deadline`: true when woken, false when the time ran out first.
  Task<bool> wait_until(std::chrono::steady_clock::time_point deadline);

  void wake();

  // Opaque; shared with the threads and tasks that use it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarnwhisk::runtime
