// Shares of the cores for heavy computations, such as a scan and sort over a great many records: at most as many
// shares are held at once as the process may use CPUs, so that a burst of such work costs the time and the memory of
// that many at a time, and the rest wait for theirs in the order they asked.
//
// One line for the process; thread-safe. A thread that holds a share already gets another at once and for nothing,
// so that work nested inside heavy work (a template that lists records while a record of a list is made) never waits
// for the share its own thread holds.

#pragma once

#include <cstddef>
#include <functional>
#include <optional>

namespace tarnwhisk::runtime {

class CoreShare {
 public:
  // Waits for a share, blocking the thread; none once `give_up` answers true before it came (it is asked every few
  // milliseconds meanwhile, with no lock held). An empty `give_up` waits for the share whatever happens.
  static std::optional<CoreShare> take(const std::function<bool()>& give_up);

  CoreShare(CoreShare&& other) noexcept;
  CoreShare& operator=(CoreShare&&) = delete;
  CoreShare(const CoreShare&) = delete;
  // Gives back every share held, which lets the next in line go.
  ~CoreShare();

  // Holds up to `beside` shares beside this one, for parts of the same work that run side by side: takes what it
  // lacks of them at once, and only while nobody waits in line. The number now held beside it.
  std::size_t widen(std::size_t beside);

  // How many shares the process has: the CPUs it may use when the line was first asked.
  static std::size_t capacity();

 private:
  explicit CoreShare(bool outermost) : outermost_(outermost) {}

  // The share of the outermost holder on its thread, which a nested one is given within.
  bool outermost_ = false;
  std::size_t beside_ = 0;
};

}  // namespace tarnwhisk::runtime
