// A streaming HTTP/1.1 client for one GET: the head of the answer, then its body piece by piece as it arrives, for
// event streams that never end. Bodies framed by length, chunked or until the close are read alike. One request a
// connection; nothing is pooled.

#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "error/error.h"
#include "net/dial_stop.h"
#include "net/http.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

class HttpStream {
 public:
  virtual ~HttpStream() = default;

  std::uint16_t status = 0;
  // Names in lower case.
  Headers headers;

  // The next piece of the body: bytes, none at its end, or the error that broke it. One call at a time.
  virtual runtime::Task<BodyChunk> next() = 0;

  // Ends the connection, from any thread; a waiting `next` then fails.
  virtual void abort() = 0;
};

// Sends GET `url` (http, or https checked as net/tls.h says) with `headers` besides `host`, and reads the answer's
// head. Fails when the URL is not one, the server cannot be reached, the answer cannot be read, or `stop` gave the
// dial up before the head came.
runtime::Task<Result<std::shared_ptr<HttpStream>>> http_get_stream(std::string url, Headers headers,
                                                                   DialStop stop = {});

}  // namespace tarnwhisk::net
