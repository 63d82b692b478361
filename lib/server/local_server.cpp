/*
 * Lines up the starts and stops of a server and runs them one at a time. `listen` and `close` are
 * no coroutines themselves: they take a turn before they build the task, so the order of the calls
 * counts, not the order in which the tasks are awaited. A turn ends when its coroutine frame goes
 * and drops `done`, whichever way the call returned. An engaged `stop_` tells later turns that a
 * server is up; the atomics only publish that to readers outside the line.
 */
#include "server/local_server.h"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "server/router.h"

namespace tarnwhisk::server {

namespace {

runtime::Task<Result<std::string>> refused(TarnwhiskError error) { co_return Failure(std::move(error)); }

}  // namespace

LocalServer::Turn LocalServer::take_turn() {
  auto [done, finished] = runtime::oneshot();
  // Two calls at once must not get the same predecessor, or they would run together.
  std::lock_guard lock(turn_mutex_);
  Turn turn{.previous = std::exchange(last_turn_, std::move(finished)), .done = std::move(done)};
  return turn;
}

runtime::Task<Result<std::string>> LocalServer::listen(runtime::Runtime& runtime, engine::MockMatcher matcher,
                                                       std::uint32_t port) {
  // Checked before the cast, which would turn 65536 into 0, a port of the system's choice. A
  // refused call takes no turn.
  if (port > std::numeric_limits<std::uint16_t>::max()) {
    return refused(TarnwhiskError::msg(fmt::format("Invalid port: {}", port)));
  }
  return listen_in_turn(take_turn(), runtime, std::move(matcher), static_cast<std::uint16_t>(port));
}

runtime::Task<Result<>> LocalServer::close() { return close_in_turn(take_turn()); }

runtime::Task<Result<std::string>> LocalServer::listen_in_turn(Turn turn, runtime::Runtime& runtime,
                                                               engine::MockMatcher matcher, std::uint16_t port) {
  if (turn.previous) co_await turn.previous->receive();
  if (stop_) co_return fail("Server is already running");

  auto [stop, stopped] = runtime::oneshot();
  Result<net::Serving> serving = co_await net::serve(runtime, {.host = "127.0.0.1", .port = port},
                                                     mock_handler(std::move(matcher)), std::move(stopped));
  if (!serving) co_return fail("Failed to bind: {}", serving.error().display());
  const std::uint16_t bound = serving->port;
  stop_.emplace(std::move(stop));
  serving_ = *std::move(serving);
  // Stored before `running_`, so a reader that sees this start's true also sees its port.
  port_.store(bound, std::memory_order_release);
  running_.store(true, std::memory_order_release);
  co_return fmt::format("http://127.0.0.1:{}", bound);
}

runtime::Task<Result<>> LocalServer::close_in_turn(Turn turn) {
  if (turn.previous) co_await turn.previous->receive();
  running_.store(false, std::memory_order_release);
  port_.store(0, std::memory_order_release);
  if (!stop_) co_return Result<>();
  std::move(*stop_).send();
  stop_.reset();
  co_await std::exchange(serving_, {}).listener_closed();
  co_return Result<>();
}

}  // namespace tarnwhisk::server
