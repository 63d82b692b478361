#include "runtime/waiter.h"

#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace tarnwhisk::runtime {

// The waiting task parks on a timer that never expires; a wake cancels it on the timer's own thread, since a timer
// is not safe to touch from another. The timer lives in the waiting coroutine, so ending the task (as a shutdown does)
// removes it with the frame, and the pointer here is cleared under the lock before that.
struct Waiter::State {
  std::mutex mutex;
  bool woken = false;
  boost::asio::steady_timer* parked = nullptr;
};

namespace {

Task<bool> wait_on(std::shared_ptr<Waiter::State> state, std::chrono::steady_clock::time_point deadline);

}  // namespace

Waiter::Waiter() : state_(std::make_shared<State>()) {}

void Waiter::wake() {
  std::lock_guard lock(state_->mutex);
  state_->woken = true;
  if (!state_->parked) return;
  boost::asio::post(state_->parked->get_executor(), [state = state_] {
    std::lock_guard inner(state->mutex);
    if (state->parked) state->parked->cancel();
  });
}

Task<> Waiter::wait() { co_await wait_on(state_, std::chrono::steady_clock::time_point::max()); }

Task<bool> Waiter::wait_until(std::chrono::steady_clock::time_point deadline) { return wait_on(state_, deadline); }

namespace {

Task<bool> wait_on(std::shared_ptr<Waiter::State> state, std::chrono::steady_clock::time_point deadline) {
  using Timer = boost::asio::steady_timer;
  Timer timer(co_await boost::asio::this_coro::executor, deadline);
  struct Unpark {
    Waiter::State& state;
    ~Unpark() {
      std::lock_guard lock(state.mutex);
      state.parked = nullptr;
    }
  } unpark{*state};
  for (;;) {
    {
      std::lock_guard lock(state->mutex);
      if (state->woken) {
        state->woken = false;
        state->parked = nullptr;
        co_return true;
      }
      if (Timer::clock_type::now() >= deadline) {
        state->parked = nullptr;
        co_return false;
      }
      state->parked = &timer;
    }
    // A cancel left over from an earlier wait may end this one early; the loop then parks again.
    co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
  }
}

}  // namespace

}  // namespace tarnwhisk::runtime
