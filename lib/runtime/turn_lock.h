// A lock for tasks that hands itself out first come, first served: a task waits for its turn without blocking its
// thread, and gets it in the order it asked.
//
// A turn is held by a `Turn` value and ends when that is destroyed, however the task that holds it ends: by
// returning, by failing, by an exception, or by being destroyed where it waits. A waiter that is destroyed before its
// turn came is passed over. A task that asks again while it holds a turn waits for itself forever: the lock is not
// reentrant. Tasks on any thread may share one lock; it must outlive every turn it gave.

#pragma once

#include <deque>
#include <mutex>
#include <utility>

#include "runtime/oneshot.h"
#include "runtime/task.h"

namespace tarnwhisk::runtime {

class TurnLock {
 public:
  // The holding of the lock; moving it moves the turn.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Turn& operator=(Turn&& other) noexcept {
      Turn ended(std::move(*this));
      lock_ = std::exchange(other.lock_, nullptr);
      return *this;
    }
    ~Turn() {
      if (lock_ != nullptr) lock_->pass();
    }

   private:
    friend class TurnLock;
    explicit Turn(TurnLock& lock) : lock_(&lock) {}

    TurnLock* lock_;
  };

  TurnLock() = default;
  TurnLock(const TurnLock&) = delete;
  TurnLock& operator=(const TurnLock&) = delete;

  // The turn, at once when the lock is free, else once every task that asked before has had its turn.
  Task<Turn> take();

 private:
  // Hands the turn that just ended to the next in line, or frees the lock.
  void pass();

  std::mutex mutex_;
  bool taken_ = false;
  std::deque<OneshotSender<Turn>> waiting_;
};

}  // namespace tarnwhisk::runtime
