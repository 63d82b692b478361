// An unbounded channel from any number of senders to one receiving task.
//
// Values arrive in the order they were sent. Sending never waits. The channel ends for the receiver once every
// sender is gone and the values sent are taken; it ends for the senders once the receiver is gone, and what was
// still queued is dropped. Senders and the receiver may live on different threads.

#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/task.h"
#include "runtime/waiter.h"

namespace tarnwhisk::runtime {

namespace detail {

template <typename T>
struct ChannelState {
  std::mutex mutex;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_gone = false;
  Waiter arrived;
};

}  // namespace detail

template <typename T>
class UnboundedSender {
 public:
  explicit UnboundedSender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  UnboundedSender(const UnboundedSender& other) : state_(other.state_) {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  UnboundedSender(UnboundedSender&& other) noexcept = default;
  UnboundedSender& operator=(UnboundedSender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~UnboundedSender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->arrived.wake();
  }

  // Queues `value`; false, with the value dropped, when the receiver is gone.
  bool send(T value) {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(value));
    state_->arrived.wake();
    return true;
  }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
class UnboundedReceiver {
 public:
  explicit UnboundedReceiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  UnboundedReceiver(UnboundedReceiver&&) noexcept = default;
  UnboundedReceiver& operator=(UnboundedReceiver&& other) noexcept {
    UnboundedReceiver gone(std::move(*this));
    state_ = std::move(other.state_);
    return *this;
  }
  ~UnboundedReceiver() {
    if (!state_) return;
    std::deque<T> dropped;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    dropped.swap(state_->queue);
  }

  // The next value, waiting for one; none once the channel has ended. One receive at a time.
  Task<std::optional<T>> receive() { return receive_from(state_); }

  // The next value if one is queued.
  std::optional<T> try_receive() {
    std::lock_guard lock(state_->mutex);
    return take(*state_);
  }

 private:
  static std::optional<T> take(detail::ChannelState<T>& state) {
    if (state.queue.empty()) return std::nullopt;
    std::optional<T> value(std::move(state.queue.front()));
    state.queue.pop_front();
    return value;
  }

  // The state is held by the coroutine, so the receiver may move while it waits.
  static Task<std::optional<T>> receive_from(std::shared_ptr<detail::ChannelState<T>> state) {
    for (;;) {
      {
        std::lock_guard lock(state->mutex);
        if (std::optional<T> value = take(*state)) co_return value;
        if (state->senders == 0) co_return std::nullopt;
      }
      co_await state->arrived.wait();
    }
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <typename T>
std::pair<UnboundedSender<T>, UnboundedReceiver<T>> unbounded_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {UnboundedSender<T>(state), UnboundedReceiver<T>(state)};
}

}  // namespace tarnwhisk::runtime
