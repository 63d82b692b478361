// TLS for outgoing connections: the server's chain must verify against the public roots built into the module (not
// the system's store) and its certificate must name the host dialled. No client certificate, no ALPN.

#pragma once

#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

using TlsStream = boost::asio::ssl::stream<boost::asio::ip::tcp::socket>;

// The PEM bundle built in.
std::string_view tls_roots_pem();

// The client handshake over `socket` for `host` (a name or an address).
runtime::Task<Result<TlsStream>> tls_connect(boost::asio::ip::tcp::socket socket, const std::string& host);

// The same, trusting only the roots of `pem`; for tests.
runtime::Task<Result<TlsStream>> tls_connect_with_roots(boost::asio::ip::tcp::socket socket, const std::string& host,
                                                        std::string_view pem);

}  // namespace tarnwhisk::net
