#include "server/local_server.h"

#include <limits>
#include <utility>

#include <fmt/format.h>

#include "server/router.h"

namespace tarnwhisk::server {

runtime::OneshotReceiver<> LocalServer::next_change() {
  auto [sender, receiver] = runtime::oneshot();
  waiting_.push_back(std::move(sender));
  return std::move(receiver);
}

void LocalServer::changed() {
  for (runtime::OneshotSender<>& waiter : std::exchange(waiting_, {})) std::move(waiter).send();
}

bool LocalServer::is_running() const {
  std::lock_guard lock(mutex_);
  return phase_ == Phase::Running;
}

runtime::Task<Result<std::string>> LocalServer::listen(runtime::Runtime& runtime, engine::MockMatcher matcher,
                                                       std::uint32_t port) {
  if (port > std::numeric_limits<std::uint16_t>::max()) co_return fail("Invalid port: {}", port);
  for (;;) {
    std::optional<runtime::OneshotReceiver<>> closing;
    {
      std::lock_guard lock(mutex_);
      if (phase_ == Phase::Starting || phase_ == Phase::Running) co_return fail("Server is already running");
      if (phase_ == Phase::Idle) {
        phase_ = Phase::Starting;
        break;
      }
      closing.emplace(next_change());
    }
    co_await closing->receive();
  }

  auto [stop, stopped] = runtime::oneshot();
  const net::ServeOptions options{.host = "127.0.0.1", .port = static_cast<std::uint16_t>(port)};
  Result<net::Serving> serving =
      co_await net::serve(runtime, options, mock_handler(std::move(matcher)), std::move(stopped));
  std::lock_guard lock(mutex_);
  changed();
  if (!serving) {
    phase_ = Phase::Idle;
    co_return fail("Failed to bind: {}", serving.error().display());
  }
  phase_ = Phase::Running;
  stop_.emplace(std::move(stop));
  port_.store(serving->port, std::memory_order_relaxed);
  const std::uint16_t bound = serving->port;
  serving_ = *std::move(serving);
  co_return fmt::format("http://127.0.0.1:{}", bound);
}

runtime::Task<Result<>> LocalServer::close() {
  for (;;) {
    std::optional<runtime::OneshotReceiver<>> settling;
    std::optional<runtime::OneshotSender<>> stop;
    net::Serving serving;
    {
      std::lock_guard lock(mutex_);
      switch (phase_) {
        case Phase::Idle: port_.store(0, std::memory_order_relaxed); co_return Result<>();
        case Phase::Starting:
        case Phase::Closing: settling.emplace(next_change()); break;
        case Phase::Running:
          phase_ = Phase::Closing;
          stop = std::move(stop_);
          stop_.reset();
          serving = std::move(serving_);
          port_.store(0, std::memory_order_relaxed);
          break;
      }
    }
    if (settling) {
      co_await settling->receive();
      continue;
    }
    std::move(*stop).send();
    co_await serving.listener_closed();
    std::lock_guard lock(mutex_);
    phase_ = Phase::Idle;
    changed();
    co_return Result<>();
  }
}

}  // namespace tarnwhisk::server
