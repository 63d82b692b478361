/*
 * Turns a host and port into endpoints, and endpoints into a connected socket. An address is
 * answered at once, while a name is looked up on the blocking pool; `connect_tcp` awaits that list
 * and tries its entries in order, one at a time.
 */
#include "net/resolve.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/blocking.h"

namespace tarnwhisk::net {

namespace asio = boost::asio;
using asio::ip::tcp;

TarnwhiskError system_error(const boost::system::error_code& error) {
  // Only the system category's values are errno numbers; others, such as `host_not_found`, are
  // numbered apart and go by their message.
  if (error.category() == boost::system::system_category()) return TarnwhiskError::from_errno(error.value());
  return TarnwhiskError::msg(error.message());
}

runtime::Task<Result<std::vector<tcp::endpoint>>> resolve(const std::string& host, std::uint16_t port) {
  boost::system::error_code error;
  const auto address = asio::ip::make_address(host, error);
  if (!error) co_return std::vector{tcp::endpoint(address, port)};
  co_return co_await runtime::run_blocking([host, port]() -> Result<std::vector<tcp::endpoint>> {
    asio::io_context context;
    tcp::resolver resolver(context);
    boost::system::error_code failure;
    const auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service, failure);
    if (failure) return Failure(system_error(failure));
    std::vector<tcp::endpoint> endpoints;
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
    return endpoints;
  });
}

runtime::Task<Result<tcp::socket>> connect_tcp(const std::string& host, std::uint16_t port) {
  auto endpoints = co_await resolve(host, port);
  if (!endpoints) co_return Failure(std::move(endpoints).error());
  tcp::socket socket(co_await asio::this_coro::executor);
  // Stands when the list is empty, so that the failure does not carry a success code.
  boost::system::error_code last = asio::error::host_not_found;
  for (const tcp::endpoint& endpoint : *endpoints) {
    boost::system::error_code ignored;
    // A failed attempt leaves the socket open for its address family; once closed, `async_connect`
    // opens it anew for the next endpoint's, say IPv4 after IPv6.
    std::ignore = socket.close(ignored);
    const auto [error] = co_await socket.async_connect(endpoint, asio::as_tuple(asio::use_awaitable));
    if (!error) co_return std::move(socket);
    last = error;
  }
  co_return Failure(system_error(last));
}

}  // namespace tarnwhisk::net
