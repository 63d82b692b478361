// A channel for one value, from one sender to one receiving task: a reply, or a signal such as a server's shutdown.
//
// Dropping the sender without sending ends the channel, and the receiver sees that as no value, so an owner that goes
// away signals the same as one that sends. The two ends may live on different threads.

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include "runtime/task.h"
#include "runtime/waiter.h"

namespace tarnwhisk::runtime {

namespace detail {

template <typename T>
struct OneshotState {
  std::mutex mutex;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
  Waiter settled;
};

}  // namespace detail

// `T` defaults to a signal that carries nothing.
template <typename T = std::monostate>
class OneshotSender {
 public:
  explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotSender(OneshotSender&&) noexcept = default;
  OneshotSender& operator=(OneshotSender&& other) noexcept {
    OneshotSender gone(std::move(*this));
    state_ = std::move(other.state_);
    return *this;
  }
  ~OneshotSender() { settle(std::nullopt); }

  // Hands over `value` and gives up the sender. False, with the value dropped, when the receiver is gone.
  bool send(T value = T()) && { return settle(std::move(value)); }

  bool is_closed() const {
    std::lock_guard lock(state_->mutex);
    return state_->receiver_gone;
  }

 private:
  bool settle(std::optional<T> value) {
    if (!state_) return false;
    const auto state = std::move(state_);
    std::lock_guard lock(state->mutex);
    state->sender_gone = true;
    if (state->receiver_gone) return false;
    state->value = std::move(value);
    state->settled.wake();
    return state->value.has_value();
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <typename T = std::monostate>
class OneshotReceiver {
 public:
  explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}
  OneshotReceiver(OneshotReceiver&&) noexcept = default;
  OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
    OneshotReceiver gone(std::move(*this));
    state_ = std::move(other.state_);
    return *this;
  }
  ~OneshotReceiver() {
    if (!state_) return;
    std::optional<T> dropped;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    dropped.swap(state_->value);
  }

  // The value once sent, or none once the sender is gone without sending. Receiving again gives none.
  Task<std::optional<T>> receive() { return receive_from(state_); }

  // Whether the sender has sent or gone, so that `receive` would not wait.
  bool is_settled() const {
    std::lock_guard lock(state_->mutex);
    return state_->sender_gone;
  }

 private:
  static Task<std::optional<T>> receive_from(std::shared_ptr<detail::OneshotState<T>> state) {
    for (;;) {
      {
        std::lock_guard lock(state->mutex);
        if (state->sender_gone) co_return std::exchange(state->value, std::nullopt);
      }
      co_await state->settled.wait();
    }
  }

  std::shared_ptr<detail::OneshotState<T>> state_;
};

template <typename T = std::monostate>
std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneshotState<T>>();
  return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

}  // namespace tarnwhisk::runtime
