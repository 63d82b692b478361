// The async runtime: worker threads that run tasks, each with an I/O context of its own, a blocking pool, and a compute
// pool for long computations (`compute.h`).
//
// Tasks are dealt to the workers in turn, and a task stays on its worker for its whole life, so it needs no lock
// against itself. There is one runtime for the process (`ensure_process_runtime`); a test may start its own.
//
// Shutting down ends every task: a suspended task is destroyed where it waits and never resumes. All members are
// thread-safe.

#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::runtime {

using Executor = boost::asio::any_io_executor;

class Runtime {
 public:
  // Starts `workers` threads (at least one).
  static Result<std::shared_ptr<Runtime>> start(std::size_t workers);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  // Shuts down with the grace of `default_grace`.
  ~Runtime();

  std::size_t worker_count() const;

  // Runs `task` on the next worker. An exception that escapes the task ends it there and goes no further. False, with
  // the task dropped, once shutdown has begun.
  bool spawn(Task<> task);

  // The executor of the next worker, for work that is not a task of its own, such as the connections of a listener.
  Executor next_executor();

  // Queues `job` on the blocking pool; false, with the job dropped, once shutdown has begun.
  bool submit_blocking(std::move_only_function<void()> job);

  // True on a worker thread of this runtime.
  bool runs_current_thread() const;

  // Stops the workers and ends every task, refuses new work, drops queued blocking jobs and computations, and waits up
  // to `grace` for the worker threads, running blocking jobs and computations to end. A call on a worker thread does
  // not wait. Later calls do nothing.
  void shut_down(std::chrono::milliseconds grace);

  // 100 ms outside the runtime's threads, none on them.
  std::chrono::milliseconds default_grace() const;

  struct Core;

 private:
  explicit Runtime(std::shared_ptr<Core> core);

  std::shared_ptr<Core> core_;
};

// The process-wide runtime, or null when there is none.
std::shared_ptr<Runtime> process_runtime();

// The process-wide runtime, started (with `configured_worker_count` workers) when there is none.
Result<std::shared_ptr<Runtime>> ensure_process_runtime();

// Takes the process-wide runtime down with its default grace, if there is one. A later `ensure_process_runtime`
// starts a new one.
void shut_down_process_runtime();

// Spawns `task` on the runtime of the calling worker thread, else on the process-wide one. False, with the task
// dropped, when there is none or it is shutting down.
bool spawn(Task<> task);

// Starts `task` beside the calling task, on its executor (and so its thread), without waiting for it.
Task<> spawn_here(Task<> task);

// Queues `job` on the blocking pool of the calling worker's runtime, else of the process-wide one. False, with the job
// dropped, when there is none.
bool submit_blocking(std::move_only_function<void()> job);

// True on a worker thread of any runtime.
bool on_worker_thread();

}  // namespace tarnwhisk::runtime
