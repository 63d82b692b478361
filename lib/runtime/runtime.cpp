#include "runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>

#include "runtime/blocking_pool.h"
#include "runtime/compute.h"
#include "runtime/worker_count.h"

namespace tarnwhisk::runtime {

using namespace std::chrono_literals;

namespace {

// Computations share the cores with the workers, and each gets a thread of its own so that a long one does not hold
// up a short one; past this many at once, they wait their turn.
constexpr std::size_t kComputeThreads = 64;

// An I/O context whose pending work can be destroyed before the context itself: with a context per worker, a task
// on one may hold objects of another, so every context drops its tasks before any is freed.
class WorkerContext : public boost::asio::io_context {
 public:
  WorkerContext() : io_context(1) {}
  using io_context::shutdown;
};

struct Worker {
  WorkerContext context;
  boost::asio::executor_work_guard<WorkerContext::executor_type> keep_running{context.get_executor()};
};

}  // namespace

// What the worker threads share. Each thread holds it, so it lives until the last of them has stopped; whoever lets
// go of it last ends the tasks that were left.
struct Runtime::Core {
  ~Core() {
    end_tasks();
    workers.clear();
  }

  // Destroys every task, once no worker runs. Callers that come while it is under way wait for it to finish.
  void end_tasks() {
    std::call_once(tasks_ended, [&] {
      for (auto& worker : workers) worker->context.shutdown();
    });
  }

  std::vector<std::unique_ptr<Worker>> workers;
  BlockingPool blocking;
  BlockingPool computing{kComputeThreads};
  std::atomic<std::size_t> next{0};
  std::atomic<bool> closed{false};
  std::mutex mutex;
  std::condition_variable thread_stopped;
  std::size_t running_threads = 0;
  std::once_flag tasks_ended;
};

namespace {

thread_local Runtime::Core* current_core = nullptr;
thread_local bool computing = false;

void run_worker(const std::shared_ptr<Runtime::Core>& core, std::size_t index) {
  current_core = core.get();
  WorkerContext& context = core->workers[index]->context;
  // A handler that throws has failed alone; the worker goes on with the next.
  for (;;) {
    try {
      context.run();
      break;
    } catch (...) {
    }
  }
  current_core = nullptr;
  bool last = false;
  {
    std::lock_guard lock(core->mutex);
    last = --core->running_threads == 0;
    core->thread_stopped.notify_all();
  }
  // Only a shutdown stops a worker; the last one to stop ends the tasks if the shutdown did not wait for it.
  if (last) core->end_tasks();
}

Executor next_of(Runtime::Core& core) {
  const std::size_t turn = core.next.fetch_add(1, std::memory_order_relaxed);
  return core.workers[turn % core.workers.size()]->context.get_executor();
}

bool spawn_on(Runtime::Core& core, Task<> task) {
  if (core.closed.load(std::memory_order_acquire)) return false;
  try {
    boost::asio::co_spawn(next_of(core), std::move(task), [](const std::exception_ptr&) noexcept {});
    return true;
  } catch (...) {
    return false;
  }
}

bool submit_to(Runtime::Core& core, BlockingPool Runtime::Core::* pool, std::move_only_function<void()> job) {
  if (core.closed.load(std::memory_order_acquire)) return false;
  return (core.*pool).submit(std::move(job));
}

struct ProcessRuntime {
  std::mutex mutex;
  std::shared_ptr<Runtime> runtime;
};

ProcessRuntime& process() {
  static ProcessRuntime instance;
  return instance;
}

}  // namespace

Result<std::shared_ptr<Runtime>> Runtime::start(std::size_t workers) {
  auto core = std::make_shared<Core>();
  for (std::size_t index = 0; index < std::max<std::size_t>(workers, 1); ++index) {
    core->workers.push_back(std::make_unique<Worker>());
  }
  std::shared_ptr<Runtime> runtime(new Runtime(core));
  for (std::size_t index = 0; index < core->workers.size(); ++index) {
    {
      std::lock_guard lock(core->mutex);
      ++core->running_threads;
    }
    try {
      std::thread(run_worker, core, index).detach();
    } catch (const std::system_error& error) {
      std::lock_guard lock(core->mutex);
      --core->running_threads;
      return fail("cannot start the runtime's worker threads: {}", error.what());
    }
  }
  return runtime;
}

Runtime::Runtime(std::shared_ptr<Core> core) : core_(std::move(core)) {}

Runtime::~Runtime() { shut_down(default_grace()); }

std::size_t Runtime::worker_count() const { return core_->workers.size(); }

bool Runtime::spawn(Task<> task) { return spawn_on(*core_, std::move(task)); }

Executor Runtime::next_executor() { return next_of(*core_); }

bool Runtime::submit_blocking(std::move_only_function<void()> job) {
  return submit_to(*core_, &Core::blocking, std::move(job));
}

bool Runtime::runs_current_thread() const { return current_core == core_.get(); }

std::chrono::milliseconds Runtime::default_grace() const { return runs_current_thread() ? 0ms : 100ms; }

void Runtime::shut_down(std::chrono::milliseconds grace) {
  if (core_->closed.exchange(true, std::memory_order_acq_rel)) return;
  const auto deadline = std::chrono::steady_clock::now() + grace;
  for (auto& worker : core_->workers) worker->context.stop();
  const bool inside = runs_current_thread();
  core_->computing.close(0ns);
  core_->blocking.close(inside ? 0ns : grace);
  if (!inside) core_->computing.close(std::max(deadline - std::chrono::steady_clock::now(), 0ns));
  if (inside) return;
  std::unique_lock lock(core_->mutex);
  const bool stopped = core_->thread_stopped.wait_until(lock, deadline, [&] { return core_->running_threads == 0; });
  lock.unlock();
  if (stopped) core_->end_tasks();
}

std::shared_ptr<Runtime> process_runtime() {
  std::lock_guard lock(process().mutex);
  return process().runtime;
}

Result<std::shared_ptr<Runtime>> ensure_process_runtime() {
  std::lock_guard lock(process().mutex);
  if (!process().runtime) process().runtime = TRY(Runtime::start(configured_worker_count()));
  return process().runtime;
}

void shut_down_process_runtime() {
  std::shared_ptr<Runtime> taken;
  {
    std::lock_guard lock(process().mutex);
    taken.swap(process().runtime);
  }
  if (taken) taken->shut_down(taken->default_grace());
}

bool spawn(Task<> task) {
  if (current_core) return spawn_on(*current_core, std::move(task));
  const std::shared_ptr<Runtime> runtime = process_runtime();
  return runtime && runtime->spawn(std::move(task));
}

bool submit_blocking(std::move_only_function<void()> job) {
  if (current_core) return submit_to(*current_core, &Runtime::Core::blocking, std::move(job));
  const std::shared_ptr<Runtime> runtime = process_runtime();
  return runtime && runtime->submit_blocking(std::move(job));
}

bool submit_compute(std::move_only_function<void()> job) {
  return current_core && submit_to(*current_core, &Runtime::Core::computing, [job = std::move(job)]() mutable {
           computing = true;
           const struct Done {
             ~Done() { computing = false; }
           } done;
           job();
         });
}

bool on_compute_thread() { return computing; }

bool on_worker_thread() { return current_core != nullptr; }

Task<> spawn_here(Task<> task) {
  boost::asio::co_spawn(co_await boost::asio::this_coro::executor, std::move(task), boost::asio::detached);
}

}  // namespace tarnwhisk::runtime
