#include "runtime/turn_lock.h"

#include <optional>

namespace tarnwhisk::runtime {

Task<TurnLock::Turn> TurnLock::take() {
  auto [sender, receiver] = oneshot<Turn>();
  {
    const std::scoped_lock lock(mutex_);
    if (!taken_) {
      taken_ = true;
      co_return Turn(*this);
    }
    waiting_.push_back(std::move(sender));
  }
  std::optional<Turn> turn = co_await receiver.receive();
  // A sender is only ever given up by sending; were one dropped, the wait starts over.
  if (!turn) co_return co_await take();
  co_return *std::move(turn);
}

void TurnLock::pass() {
  std::optional<OneshotSender<Turn>> next;
  {
    const std::scoped_lock lock(mutex_);
    if (waiting_.empty()) {
      taken_ = false;
      return;
    }
    next.emplace(std::move(waiting_.front()));
    waiting_.pop_front();
  }
  // A waiter that is gone drops the turn, which passes it on in turn.
  (void)std::move(*next).send(Turn(*this));
}

}  // namespace tarnwhisk::runtime
