// An HTTP/1.1 connection after its 101 answer, handed to whoever speaks the protocol it was upgraded to.

#pragma once

#include <string>

#include <boost/asio/ip/tcp.hpp>

#include "net/http.h"

namespace tarnwhisk::net {

class UpgradedStream {
 public:
  UpgradedStream(boost::asio::ip::tcp::socket socket, std::string early_bytes)
      : socket(std::move(socket)), early_bytes(std::move(early_bytes)) {}

  // On the executor of the worker that ran the request.
  boost::asio::ip::tcp::socket socket;
  // What the client sent after the upgrade request, before it had the answer: read these first.
  std::string early_bytes;
};

}  // namespace tarnwhisk::net
