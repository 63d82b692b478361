// How a dial of this folder obeys a `DialStop`: it runs as a task of its own under a cancellation signal that the stop
// emits on the dial's executor. A stopped dial fails at its next step rather than throwing there.

#pragma once

#include <mutex>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "error/error.h"
#include "net/dial_stop.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

// The dial being watched: its executor and the signal that cancels it there.
struct DialStop::State {
  std::mutex mutex;
  bool stopped = false;
  std::optional<boost::asio::any_io_executor> executor;
  std::shared_ptr<boost::asio::cancellation_signal> signal;
};

// Inside a watched dial: whether it was stopped, for the steps that cannot be cancelled while they run (the name
// lookup).
inline runtime::Task<bool> dial_stopped() {
  const boost::asio::cancellation_state state = co_await boost::asio::this_coro::cancellation_state;
  co_return state.cancelled() != boost::asio::cancellation_type::none;
}

// Runs `dial`, which is to begin with `throw_if_cancelled(false)`, until it ends or `stop` fires.
template <typename T>
runtime::Task<Result<T>> watched_dial(DialStop stop, runtime::Task<Result<T>> dial) {
  namespace asio = boost::asio;
  const asio::any_io_executor executor = co_await asio::this_coro::executor;
  auto signal = std::make_shared<asio::cancellation_signal>();
  DialStop::State& state = *stop.state();
  {
    std::scoped_lock lock(state.mutex);
    if (state.stopped) co_return fail("the dial was given up");
    state.executor = executor;
    state.signal = signal;
  }
  // Also when the task is ended where it waits, as a shutdown does, so that no later stop posts to its executor.
  struct Unwatch {
    DialStop::State& state;
    ~Unwatch() {
      std::scoped_lock lock(state.mutex);
      state.signal.reset();
      state.executor.reset();
    }
  } unwatch{state};
  auto [thrown, dialled] = co_await asio::co_spawn(
      executor, std::move(dial), asio::bind_cancellation_slot(signal->slot(), asio::as_tuple(asio::use_awaitable)));
  if (thrown) co_return fail("the dial failed");
  co_return std::move(dialled);
}

}  // namespace tarnwhisk::net
