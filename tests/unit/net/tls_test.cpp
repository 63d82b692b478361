// Outgoing TLS: a chain that no trusted root signed, and a certificate for another host, are refused.

#include "net/tls.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::net {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A test root and a certificate it signed for 127.0.0.1 and good.test, made with the openssl command.
struct Pki {
  // The leaf's certificate and key stay as files in `directory`, while `root` holds the PEM text
  // of the root itself.
  std::string directory;
  std::string root;

  static Pki make() {
    char pattern[] = "/tmp/tls-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory");
    Pki pki{pattern, {}};
    const std::string d = pki.directory;
    // The steps are joined by &&, so a failure in one of them shows in the exit status. The names
    // to be checked go into subjectAltName through the extension file given at signing.
    const std::string script =
        "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=root -keyout root.key " +
        "-out root.pem && openssl req -newkey rsa:2048 -nodes -subj /CN=leaf -keyout leaf.key -out leaf.csr && " +
        "printf 'subjectAltName=IP:127.0.0.1,DNS:good.test' > ext && openssl x509 -req -in leaf.csr -CA root.pem " +
        "-CAkey root.key -CAcreateserial -days 1 -extfile ext -out leaf.pem";
    EXPECT_EQ(std::system((script + " >/dev/null 2>&1").c_str()), 0);
    pki.root = read_file(d + "/root.pem");
    return pki;
  }
};

runtime::Task<> serve_once(tcp::acceptor& acceptor, asio::ssl::context& context) {
  auto [error, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
  if (error) co_return;
  TlsStream stream(std::move(socket), context);
  // The outcome is dropped because a client that refuses the certificate makes this side fail too;
  // the verdict is taken from the client.
  std::ignore = co_await stream.async_handshake(asio::ssl::stream_base::server, asio::as_tuple(asio::use_awaitable));
}

// Whether a client that trusts `root` (or the built-in roots when empty) and checks `host` completes a handshake.
bool handshakes(const Pki& pki, const std::string& host, const std::string& root) {
  // The task refers to the lambda's captures, which last until the end of this full expression,
  // and so for as long as block_on runs.
  return runtime::block_on([&]() -> runtime::Task<bool> {
    const auto executor = co_await asio::this_coro::executor;
    asio::ssl::context server_context(asio::ssl::context::tls_server);
    server_context.use_certificate_chain_file(pki.directory + "/leaf.pem");
    server_context.use_private_key_file(pki.directory + "/leaf.key", asio::ssl::context::pem);
    // The acceptor listens from its construction on, so the client can connect even before
    // serve_once has reached its accept.
    tcp::acceptor acceptor(executor, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    asio::co_spawn(executor, serve_once(acceptor, server_context), asio::detached);
    tcp::socket socket(executor);
    // The connection goes to the loopback address whatever `host` is, so good.test needs no name
    // lookup and `host` matters only to the TLS side.
    co_await socket.async_connect(acceptor.local_endpoint(), asio::use_awaitable);
    Result<TlsStream> stream = root.empty() ? co_await tls_connect(std::move(socket), host)
                                            : co_await tls_connect_with_roots(std::move(socket), host, root);
    co_return stream.has_value();
  }());
}

TEST(Tls, ChecksTheChainAndTheHostName) {
  const Pki pki = Pki::make();
  // The chain is good in these first four cases, and only the name differs: an address and a DNS
  // name that the certificate lists, then one of each that it does not.
  EXPECT_TRUE(handshakes(pki, "127.0.0.1", pki.root));
  EXPECT_TRUE(handshakes(pki, "good.test", pki.root));
  EXPECT_FALSE(handshakes(pki, "other.test", pki.root));
  EXPECT_FALSE(handshakes(pki, "127.0.0.2", pki.root));
  // The built-in roots do not know the test root.
  EXPECT_FALSE(handshakes(pki, "127.0.0.1", ""));
  // Shows that the built-in roots are really there, so the refusal above does not come from an
  // empty list.
  EXPECT_GT(tls_roots_pem().size(), 10000U);
}

}  // namespace
}  // namespace tarnwhisk::net
