// Socket operations whose failure leaves the caller nothing to do: the connection is ending either way.

#pragma once

#include <array>
#include <cstddef>
#include <tuple>

#include <boost/asio/ip/tcp.hpp>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace tarnwhisk::net {

// Sends what is queued, then the end of the stream, and releases the socket.
inline void close_socket(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  std::ignore = socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
  std::ignore = socket.close(ignored);
}

// Ends the operations waiting on the socket, which then complete with `operation_aborted`.
inline void cancel_socket(boost::asio::ip::tcp::socket& socket) {
  boost::system::error_code ignored;
  std::ignore = socket.cancel(ignored);
}

// Whether the peer of `descriptor` has closed or reset the connection, asked without waiting. What it sent before it
// left stays to be read, and does not hide its leaving.
inline bool peer_has_left(int descriptor) {
  pollfd entry{.fd = descriptor, .events = POLLRDHUP, .revents = 0};
  return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Where what a connection reads only to drop it goes: one place for the connections of a thread.
inline boost::asio::mutable_buffer discarded_input() {
  thread_local std::array<char, std::size_t{16} * 1024> bytes;
  return boost::asio::buffer(bytes);
}

// What the system still holds of what was written to `descriptor`, sent or not, until the peer acknowledges it.
inline std::size_t unacknowledged(int descriptor) {
  int bytes = 0;
  return ::ioctl(descriptor, SIOCOUTQ, &bytes) == 0 && bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}

}  // namespace tarnwhisk::net
