// The messages that the HTTP servers exchange with their one handler, whatever the protocol version on the wire.
//
// A request arrives whole: head and body, the body already read up to a limit. A response leaves its framing to the
// server: the server writes content-length or chunked itself and ignores what the handler says about either. Plain
// values, movable across threads.

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::net {

// A header as it goes over the wire. Names of received headers are in lower case; values are as received.
struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

using Headers = std::vector<Header>;

// The value of the first header named `name` (lower case), if there is one.
std::optional<std::string_view> find_header(const Headers& headers, std::string_view name);

// The authority of a request target in absolute form, "api.example:8080" of "http://api.example:8080/item" (empty when
// it names none, as "http:///item"); none for a target of any other form.
std::optional<std::string_view> absolute_form_authority(std::string_view target);

enum class Version : std::uint8_t { Http10, Http11, Http2 };

// The socket of an upgraded HTTP/1.1 connection, with the bytes that came after the upgrade request (see
// upgraded_stream.h; opaque here so that users of this header need no socket types).
class UpgradedStream;

}  // namespace tarnwhisk::net

// Deleted where the type is complete, so that code without socket types can hold and drop one.
template <>
struct std::default_delete<tarnwhisk::net::UpgradedStream> {
  void operator()(tarnwhisk::net::UpgradedStream* stream) const noexcept;
};

namespace tarnwhisk::net {

// Takes over the connection once the 101 answer has been written.
using UpgradeHandler = std::move_only_function<runtime::Task<>(std::unique_ptr<UpgradedStream>)>;

struct Request {
  // The method token exactly as received, "get" staying "get".
  std::string method;
  // The request target exactly as received, never decoded. Over HTTP/2 the `:path`.
  std::string target;
  Version version = Version::Http11;
  // In the order received. Over HTTP/2 `:authority` becomes `host` and split `cookie` fields are joined with "; ".
  Headers headers;
  // Empty when the request had none; absent when it was longer than the server's body limit (and was drained).
  std::optional<std::string> body = std::string();
  // Whether the connection can be handed to an `UpgradeHandler` (HTTP/1.1 only).
  bool can_upgrade = false;
  // Set by the connections, for answers that wait on something slow: asks the connection to watch the client until
  // the answer is made, and to call `gone`, once, on the connection's executor, if the client leaves first.
  std::function<void(std::move_only_function<void()> gone)> watch_client;
  // Set by the connections, for answers that work long without waiting, so that they can stop early: whether the
  // client has already left, asked at once, while the answer is made. Safe to ask from any thread, and after the
  // connection has gone, since such answers are made on the compute pool.
  std::function<bool()> client_left;

  bool is_head() const { return method == "HEAD"; }
};

// The next chunk of a streamed body: bytes, none at the end, or an error that ends the body unfinished.
using BodyChunk = Result<std::optional<std::string>>;

// A body produced while it is sent. Each call gives the next chunk, and each chunk is flushed as it comes. The server
// calls it from one task at a time, and never again after the end or an error.
using BodyStream = std::move_only_function<runtime::Task<BodyChunk>()>;

// Bytes that many answers send, such as a mock's fixed body: each answer holds a reference and the server writes them
// from where they are, so a thousand answers in flight hold one copy. Null is an empty body.
using SharedBody = std::shared_ptr<const std::string>;

struct Response {
  std::uint16_t status = 200;
  // Sent in this order, names in lower case. `content-length` and `transfer-encoding` are the server's and are not
  // sent, except that a HEAD or 304 answer keeps the `content-length` given here. A response that cannot be sent as
  // given (a status outside 200 to 999, a 101 without an upgrade the connection allows, a header that HTTP does not
  // allow) goes out as a bare 500; see net/headers.h to check beforehand. A `date` header given here is sent in place
  // of the server's own, and only the first of several.
  Headers headers;
  std::variant<std::string, SharedBody, BodyStream> body;
  // With status 101, the server writes the head and hands the connection over.
  UpgradeHandler upgrade;
  // For a streamed body that may wait long between chunks, such as an event stream: called at most once, on the
  // connection's executor, when the client goes away while the body is being sent. The body should then end soon.
  std::move_only_function<void()> on_client_gone;
  // Set on an answer whose status and headers were checked when it was made (a mock's answer, made once or for each
  // request): the server then does not check them again. Whoever changes the headers of such an answer must keep
  // them valid.
  bool checked = false;
};

// Bounds on what one request, and one connection, may take.
struct Limits {
  // Request line and headers together; a longer head is refused.
  std::uint32_t head = 64 * 1024;
  // A longer body is still read to its end, so that the next request can follow, and reaches the handler as absent.
  std::uint64_t body = std::uint64_t{10} * 1024 * 1024;
  // After an answer that ends an HTTP/1 connection, what the client still sends is read and dropped, so that closing
  // with its bytes unread does not reset the connection and erase the answer on its way: until the client ends its
  // side, or has sent nothing for `linger_quiet`, and never for longer than `linger_most`.
  std::chrono::milliseconds linger_quiet{5000};
  std::chrono::milliseconds linger_most{30000};
};

// Answers one request. Called on a worker of the runtime, concurrently for many requests; it must not block.
using Handler = std::function<runtime::Task<Response>(Request)>;

// The bytes of a body that is not streamed, borrowed from the response; none for a streamed body.
std::optional<std::string_view> whole_body(const Response& response);

// A response of `status` with a plain-text body.
Response text_response(std::uint16_t status, std::string text);

}  // namespace tarnwhisk::net
