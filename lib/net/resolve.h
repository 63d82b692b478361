// Turning names into addresses, for the server's listener and for outgoing connections.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

// The error of a failed socket operation, worded as the system words it.
TarnwhiskError system_error(const boost::system::error_code& error);

// The addresses of `host`: itself when it is an address, else what the system's resolver gives, looked up on the
// blocking pool.
runtime::Task<Result<std::vector<boost::asio::ip::tcp::endpoint>>> resolve(const std::string& host, std::uint16_t port);

// A connection to the first address of `host` that accepts one, on the calling task's executor.
runtime::Task<Result<boost::asio::ip::tcp::socket>> connect_tcp(const std::string& host, std::uint16_t port);

}  // namespace tarnwhisk::net
