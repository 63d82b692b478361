// Long computations awaited from a task: work that a request can make long without waiting on anything (a large
// answer, a scan over many records) runs on the compute pool of the worker's runtime, while the worker goes on with
// its other tasks, and the task resumes on its own worker with the result.
//
// The pool starts a thread for each computation that finds none idle, up to a limit, so that a long computation does
// not hold up a short one; the system shares the cores among them. The runtime's shutdown drops queued computations.

#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "runtime/blocking.h"

namespace tarnwhisk::runtime {

// Queues `job` on the compute pool of the calling worker's runtime. False, with the job dropped, off a worker thread
// or once shutdown has begun.
bool submit_compute(std::move_only_function<void()> job);

// Runs `work` on the compute pool and resumes with what it returns; an exception it throws is thrown here. Off a
// worker thread the work runs in place. The work runs on another thread, so it must own or share what it reads; a
// task that is ended while it waits leaves it to finish unobserved.
template <std::invocable F>
Task<std::invoke_result_t<F>> run_compute(F work) {
  return detail::run_on_pool([](std::move_only_function<void()> job) { return submit_compute(std::move(job)); },
                             std::move(work));
}

// As `run_compute`, for work done for a client that may leave, which gives a `Result`: when the work's turn comes and
// `client_left` says the client has gone, the work never starts and the task resumes with the failure "the client has
// left".
template <std::invocable F>
Task<std::invoke_result_t<F>> run_compute_for(std::function<bool()> client_left, F work) {
  using Answer = std::invoke_result_t<F>;
  return run_compute([client_left = std::move(client_left), work = std::move(work)]() mutable -> Answer {
    if (client_left && client_left()) return fail("the client has left");
    return work();
  });
}

// True on a thread of a compute pool, while it runs a computation.
bool on_compute_thread();

}  // namespace tarnwhisk::runtime
