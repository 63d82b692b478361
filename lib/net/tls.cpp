/*
 * Turns a connected TCP socket into a verified TLS client stream. Both entry points go through
 * `handshake` and differ only in the context: one built once from the bundled roots, or one built
 * per call from the given PEM. The host check is set before the handshake, so a certificate for
 * another host fails it.
 */
#include "net/tls.h"

#include <memory>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace tarnwhisk::net {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;

namespace {

std::unique_ptr<ssl::context> make_context(std::string_view pem) {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
  context->set_verify_mode(ssl::verify_peer);
  X509_STORE* store = SSL_CTX_get_cert_store(context->native_handle());
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // The store takes its own reference, so ours is released after each add.
    X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
  BIO_free(bio);
  // The read that ends the loop leaves an error in OpenSSL's per-thread queue, which a later TLS
  // call on this thread could take for its own.
  ERR_clear_error();
  return context;
}

ssl::context& built_in_context() {
  static std::once_flag once;
  static ssl::context* context = nullptr;
  // Never freed, so the context outlives any stream still open when statics are destroyed at exit.
  std::call_once(once, [] { context = make_context(tls_roots_pem()).release(); });
  return *context;
}

runtime::Task<Result<TlsStream>> handshake(asio::ip::tcp::socket socket, const std::string& host,
                                           ssl::context& context) {
  TlsStream stream(std::move(socket), context);
  SSL* native = stream.native_handle();
  boost::system::error_code not_address;
  const auto address = asio::ip::make_address(host, not_address);
  if (not_address) {
    SSL_set_tlsext_host_name(native, host.c_str());
    if (SSL_set1_host(native, host.c_str()) != 1) co_return fail("cannot check the host name `{}`", host);
  } else if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(native), address.to_string().c_str()) != 1) {
    co_return fail("cannot check the address `{}`", host);
  }
  const auto [error] = co_await stream.async_handshake(ssl::stream_base::client, asio::as_tuple(asio::use_awaitable));
  if (error) co_return fail("TLS handshake with {} failed: {}", host, error.message());
  co_return std::move(stream);
}

}  // namespace

runtime::Task<Result<TlsStream>> tls_connect(asio::ip::tcp::socket socket, const std::string& host) {
  co_return co_await handshake(std::move(socket), host, built_in_context());
}

runtime::Task<Result<TlsStream>> tls_connect_with_roots(asio::ip::tcp::socket socket, const std::string& host,
                                                        std::string_view pem) {
  // Kept by the stream's SSL object, which counts its own reference to the context.
  auto context = std::shared_ptr<ssl::context>(make_context(pem));
  co_return co_await handshake(std::move(socket), host, *context);
}

}  // namespace tarnwhisk::net
