#include "runtime/core_share.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>

#include "runtime/worker_count.h"

namespace tarnwhisk::runtime {
namespace {

using namespace std::chrono_literals;

// How often a waiter asks whether it should give up: a client that left is let go within this.
constexpr auto kAskEvery = 20ms;

struct Line {
  std::mutex mutex;
  std::condition_variable moved;
  const std::size_t capacity = usable_cpu_count();
  std::size_t free = capacity;
  // The tickets of the waiters, in the order they asked.
  std::deque<std::uint64_t> waiting;
  std::uint64_t next_ticket = 0;
};

Line& line() {
  static Line instance;
  return instance;
}

// Whether this thread holds a share.
thread_local bool holds_share = false;

}  // namespace

std::optional<CoreShare> CoreShare::take(const std::function<bool()>& give_up) {
  if (holds_share) return CoreShare(false);
  Line& shared = line();
  std::unique_lock lock(shared.mutex);
  const std::uint64_t ticket = shared.next_ticket++;
  shared.waiting.push_back(ticket);
  const auto turn_came = [&] { return shared.waiting.front() == ticket && shared.free > 0; };
  for (;;) {
    if (turn_came()) {
      shared.waiting.pop_front();
      --shared.free;
      // The next in line may find a share free too.
      shared.moved.notify_all();
      holds_share = true;
      return CoreShare(true);
    }
    if (give_up) {
      lock.unlock();
      const bool leaves = give_up();
      lock.lock();
      if (leaves) {
        shared.waiting.erase(std::ranges::find(shared.waiting, ticket));
        shared.moved.notify_all();
        return std::nullopt;
      }
      // A share given back while the lock was let go is seen at once, not at the next ask.
      shared.moved.wait_for(lock, kAskEvery, turn_came);
    } else {
      shared.moved.wait(lock, turn_came);
    }
  }
}

CoreShare::CoreShare(CoreShare&& other) noexcept
    : outermost_(std::exchange(other.outermost_, false)), beside_(std::exchange(other.beside_, 0)) {}

CoreShare::~CoreShare() {
  const std::size_t held = (outermost_ ? 1 : 0) + beside_;
  if (outermost_) holds_share = false;
  if (held == 0) return;
  Line& shared = line();
  std::lock_guard lock(shared.mutex);
  shared.free += held;
  shared.moved.notify_all();
}

std::size_t CoreShare::widen(std::size_t beside) {
  Line& shared = line();
  std::lock_guard lock(shared.mutex);
  if (beside > beside_ && shared.waiting.empty()) {
    const std::size_t taken = std::min(beside - beside_, shared.free);
    shared.free -= taken;
    beside_ += taken;
  }
  return beside_;
}

std::size_t CoreShare::capacity() { return line().capacity; }

}  // namespace tarnwhisk::runtime
