/*
 * Binds one listening socket, then accepts connections and hands them to the workers in turn until
 * told to stop. `serve` returns once the socket listens, leaving two coroutines on the acceptor's
 * executor: one accepts, the other waits for the shutdown signal. Both hold the same `Listener`,
 * which keeps the acceptor, the workers and the core alive after `serve` has ended.
 */
#include "net/server.h"

#include <tuple>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "net/connection.h"
#include "net/resolve.h"
#include "runtime/blocking.h"
#include "runtime/timer.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

using namespace std::chrono_literals;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Listens on the first endpoint that takes every step; an acceptor that fails one is closed as it
// leaves scope. The error returned is the last endpoint's, and an empty list is answered apart
// since it would leave `error` unset.
Result<tcp::acceptor> bind_first(const runtime::Executor& executor, const std::vector<tcp::endpoint>& endpoints) {
  if (endpoints.empty()) return fail("could not resolve to any address");
  boost::system::error_code error;
  for (const tcp::endpoint& endpoint : endpoints) {
    tcp::acceptor acceptor(executor);
    if (acceptor.open(endpoint.protocol(), error)) continue;
    // Lets a server bind its port again while connections of the last one linger.
    if (acceptor.set_option(tcp::acceptor::reuse_address(true), error)) continue;
    if (acceptor.bind(endpoint, error)) continue;
    if (acceptor.listen(asio::socket_base::max_listen_connections, error)) continue;
    return acceptor;
  }
  return Failure(system_error(error));
}

struct Listener {
  tcp::acceptor acceptor;
  std::vector<runtime::Executor> workers;
  std::shared_ptr<ServerCore> core;
};

runtime::Task<> accept_loop(std::shared_ptr<Listener> listener) {
  std::size_t turn = 0;
  while (listener->acceptor.is_open()) {
    // Round robin: with 4 workers, turn 5 goes to worker 1. The reference outlives the wait below
    // because the list is not changed once the loop runs.
    const auto& executor = listener->workers[turn++ % listener->workers.size()];
    auto [error, socket] = co_await listener->acceptor.async_accept(executor, kNoThrow);
    // Closing the acceptor aborts a waiting accept, but one that had already completed may still
    // report success; the second test ends the loop then too, and its socket closes unserved.
    if (error == asio::error::operation_aborted || !listener->acceptor.is_open()) break;
    if (error) {
      // Out of descriptors, most likely: give the open connections a moment to end.
      co_await runtime::sleep_for(10ms);
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket), listener->core);
    // Runs on the executor its socket was accepted for, not on the loop's own.
    asio::co_spawn(executor, Connection::run(std::move(connection)), [](const std::exception_ptr&) noexcept {});
  }
}

runtime::Task<> await_shutdown(std::shared_ptr<Listener> listener, runtime::OneshotReceiver<> shutdown,
                               runtime::OneshotSender<> listener_closed) {
  co_await shutdown.receive();
  boost::system::error_code ignored;
  // The close comes before the signal, so that whoever hears `listener_closed` finds the port no
  // longer listened on, and before the drain, so that no further accept is begun.
  std::ignore = listener->acceptor.close(ignored);
  std::move(listener_closed).send();
  listener->core->drain_all();
}

}  // namespace

runtime::Task<Result<Serving>> serve(runtime::Runtime& runtime, ServeOptions options, Handler handler,
                                     runtime::OneshotReceiver<> shutdown) {
  auto endpoints = co_await resolve(options.host, options.port);
  if (!endpoints) co_return Failure(std::move(endpoints).error());
  std::vector<runtime::Executor> workers;
  workers.reserve(runtime.worker_count());
  for (std::size_t index = 0; index < runtime.worker_count(); ++index) workers.push_back(runtime.next_executor());
  auto acceptor = bind_first(workers.front(), *endpoints);
  if (!acceptor) co_return Failure(std::move(acceptor).error());

  boost::system::error_code error;
  // Read back from the socket, since for port 0 the system picks the number. A failure up to here
  // returns with nothing spawned.
  const auto local = acceptor->local_endpoint(error);
  if (error) co_return Failure(system_error(error));

  auto [closed_sender, closed_receiver] = runtime::oneshot();
  auto [finished_sender, finished_receiver] = runtime::oneshot();
  auto core = std::make_shared<ServerCore>(std::move(handler), options.limits, std::move(finished_sender));
  auto listener = std::make_shared<Listener>(std::move(*acceptor), std::move(workers), std::move(core));
  const auto& executor = listener->acceptor.get_executor();
  asio::co_spawn(executor, accept_loop(listener), [](const std::exception_ptr&) noexcept {});
  asio::co_spawn(executor, await_shutdown(listener, std::move(shutdown), std::move(closed_sender)),
                 [](const std::exception_ptr&) noexcept {});
  co_return Serving{local.port(), std::move(closed_receiver), std::move(finished_receiver)};
}

}  // namespace tarnwhisk::net
