/*
 * Runs queued jobs on detached threads that share one mutex-guarded state. submit queues a job and
 * then wakes an idle thread or starts a new one; serve is the loop of each thread, and close ends
 * them all. The threads hold the state by shared_ptr, so it outlives the pool while a job still
 * runs.
 */
#include "runtime/blocking_pool.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarnwhisk::runtime {

using namespace std::chrono_literals;

struct BlockingPool::State {
  explicit State(std::size_t limit) : max_threads(limit) {}

  const std::size_t max_threads;
  std::mutex mutex;
  std::condition_variable work_ready;
  std::condition_variable thread_ended;
  std::deque<Job> queue;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool closed = false;
};

namespace {

constexpr auto idle_lifetime = 10s;

// A job that throws has failed alone: the pool carries on.
void run_guarded(BlockingPool::Job& job) noexcept {
  try {
    job();
  } catch (...) {
  }
}

void serve(std::shared_ptr<BlockingPool::State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    const bool woken =
        state->work_ready.wait_for(lock, idle_lifetime, [&] { return state->closed || !state->queue.empty(); });
    --state->idle;
    // The wait gives false only after the full idle time without work; a closed pool ends the
    // thread too.
    if (!woken || state->closed) break;
    BlockingPool::Job job = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    run_guarded(job);
    // Destroys what the job captured before the lock is taken again, since those destructors may
    // call back into the pool.
    job = nullptr;
    lock.lock();
  }
  --state->threads;
  state->thread_ended.notify_all();
}

}  // namespace

// At least one thread is allowed: with a limit of 0, submit would accept jobs that no thread ever
// runs.
BlockingPool::BlockingPool(std::size_t max_threads)
    : state_(std::make_shared<State>(std::max<std::size_t>(max_threads, 1))) {}

BlockingPool::~BlockingPool() { close(0s); }

bool BlockingPool::submit(Job job) {
  std::unique_lock lock(state_->mutex);
  if (state_->closed) return false;
  state_->queue.push_back(std::move(job));
  // The queue already counts this job: with one idle thread and one earlier job still queued, 1 >=
  // 2 fails and another thread starts.
  if (state_->idle >= state_->queue.size() || state_->threads >= state_->max_threads) {
    state_->work_ready.notify_one();
    return true;
  }
  try {
    std::thread(serve, state_).detach();
    // The new thread blocks on the mutex held here, so it is counted before it can count itself
    // out.
    ++state_->threads;
  } catch (const std::system_error&) {
    // The threads already running will reach the job; with none there is nobody to run it.
    if (state_->threads == 0) {
      Job dropped = std::move(state_->queue.back());
      state_->queue.pop_back();
      lock.unlock();
      return false;
    }
  }
  return true;
}

bool BlockingPool::close(std::chrono::nanoseconds grace) {
  std::deque<Job> dropped;
  std::unique_lock lock(state_->mutex);
  state_->closed = true;
  dropped.swap(state_->queue);
  state_->work_ready.notify_all();
  const bool ended = state_->thread_ended.wait_for(lock, grace, [&] { return state_->threads == 0; });
  lock.unlock();
  // Dropping a job may run arbitrary destructors, which must not run under the lock.
  dropped.clear();
  return ended;
}

}  // namespace tarnwhisk::runtime
