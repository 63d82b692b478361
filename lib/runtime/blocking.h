// Awaiting blocking work from a task: the work runs on the blocking pool and the task resumes with its result.

#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "runtime/runtime.h"
#include "runtime/task.h"
#include "runtime/waiter.h"

namespace tarnwhisk::runtime {

namespace detail {

template <typename F>
struct BlockingOutcome {
  using R = std::invoke_result_t<F>;
  using Value = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

  explicit BlockingOutcome(F work) : work(std::move(work)) {}

  void run() noexcept {
    try {
      if constexpr (std::is_void_v<R>) {
        work();
        result.template emplace<1>();
      } else {
        result.template emplace<1>(work());
      }
    } catch (...) {
      result.template emplace<2>(std::current_exception());
    }
  }

  R take() {
    if (auto* error = std::get_if<2>(&result)) std::rethrow_exception(*error);
    if constexpr (!std::is_void_v<R>) return std::move(std::get<1>(result));
  }

  F work;
  Waiter done;
  std::variant<std::monostate, Value, std::exception_ptr> result;
};

// Runs `work` through `submit` (a pool of the runtime) and resumes on the calling task's executor with its result.
template <typename Submit, std::invocable F>
Task<std::invoke_result_t<F>> run_on_pool(Submit submit, F work) {
  auto outcome = std::make_shared<BlockingOutcome<F>>(std::move(work));
  const bool queued = submit([outcome] {
    outcome->run();
    outcome->done.wake();
  });
  // A worker must not block, so there the task waits for a shutdown to end it; any other thread is the caller's own.
  if (queued || on_worker_thread()) {
    co_await outcome->done.wait();
  } else {
    outcome->run();
  }
  co_return outcome->take();
}

}  // namespace detail

// Runs `work` on the blocking pool of the runtime (see `submit_blocking`) and resumes with what it returns; an
// exception it throws is thrown here. Where there is no runtime to take it, as inside `block_on` in a test, the work
// runs in place. A task that is ended while it waits leaves the work to finish unobserved.
template <std::invocable F>
Task<std::invoke_result_t<F>> run_blocking(F work) {
  return detail::run_on_pool([](std::move_only_function<void()> job) { return submit_blocking(std::move(job)); },
                             std::move(work));
}

}  // namespace tarnwhisk::runtime
