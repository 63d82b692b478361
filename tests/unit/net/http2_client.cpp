/*
 * Runs an nghttp2 client session over a socket: nghttp2 turns requests into bytes and received
 * bytes into callbacks, and the code here moves those bytes. The constructor and request() only
 * queue frames; flush() writes them out, and run() alternates flushing with reading. The callbacks
 * file what arrives under its stream id in `answers`, and run() looks at the same entries to learn
 * when every stream has ended.
 */
#include "tests/unit/net/http2_client.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <nghttp2/nghttp2.h>
#include <poll.h>
#include <sys/socket.h>

namespace tarnwhisk::net::testing {

namespace {

// The entry borrows both strings. Without a no-copy flag nghttp2 copies them on submit, so they
// need to live only until that call returns.
nghttp2_nv entry(std::string_view name, std::string_view value) {
  return {reinterpret_cast<std::uint8_t*>(const_cast<char*>(name.data())),
          reinterpret_cast<std::uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
          NGHTTP2_NV_FLAG_NONE};
}

std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

struct Http2Client::Callbacks {
  static Http2Client& client(void* user) { return *static_cast<Http2Client*>(user); }

  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_size,
                       const std::uint8_t* value, std::size_t value_size, std::uint8_t, void* user) {
    Http2Answer& answer = client(user).answers[frame->hd.stream_id];
    if (text(name, name_size) == ":status") {
      answer.status = std::stoi(std::string(text(value, value_size)));
    } else {
      answer.headers.push_back({std::string(text(name, name_size)), std::string(text(value, value_size))});
    }
    return 0;
  }

  static int on_data(nghttp2_session*, std::uint8_t, std::int32_t id, const std::uint8_t* data, std::size_t size,
                     void* user) {
    client(user).answers[id].body.append(text(data, size));
    return 0;
  }

  static int on_close(nghttp2_session*, std::int32_t id, std::uint32_t code, void* user) {
    Http2Answer& answer = client(user).answers[id];
    answer.ended = true;
    answer.end_code = code;
    return 0;
  }

  static int on_frame(nghttp2_session*, const nghttp2_frame* frame, void* user) {
    if (frame->hd.type == NGHTTP2_GOAWAY) client(user).goaway = true;
    return 0;
  }

  // nghttp2 calls this while flush() makes DATA frames. What is handed over is erased, so the next
  // call goes on from there: with a length of 16384, a body of 20000 bytes goes out as 16384 and
  // then 3616 with the EOF flag, which ends the stream. An empty body gives 0 bytes and EOF at
  // once.
  static ssize_t read_body(nghttp2_session*, std::int32_t id, std::uint8_t* buffer, std::size_t length,
                           std::uint32_t* flags, nghttp2_data_source*, void* user) {
    std::string& body = client(user).bodies_[id];
    const std::size_t count = std::min(length, body.size());
    std::copy_n(body.data(), count, buffer);
    body.erase(0, count);
    if (body.empty()) *flags |= NGHTTP2_DATA_FLAG_EOF;
    return static_cast<ssize_t>(count);
  }
};

Http2Client::Http2Client(std::uint16_t port) : socket_(port) {
  nghttp2_session_callbacks* callbacks = nullptr;
  nghttp2_session_callbacks_new(&callbacks);
  nghttp2_session_callbacks_set_on_header_callback(callbacks, Callbacks::on_header);
  nghttp2_session_callbacks_set_on_data_chunk_recv_callback(callbacks, Callbacks::on_data);
  nghttp2_session_callbacks_set_on_stream_close_callback(callbacks, Callbacks::on_close);
  nghttp2_session_callbacks_set_on_frame_recv_callback(callbacks, Callbacks::on_frame);
  nghttp2_session_client_new(&session_, callbacks, this);
  // The session has its own copy of the callbacks by now.
  nghttp2_session_callbacks_del(callbacks);
  // HTTP/2 wants a SETTINGS frame first from a client, so it is queued before any request can be.
  nghttp2_submit_settings(session_, NGHTTP2_FLAG_NONE, nullptr, 0);
}

Http2Client::~Http2Client() { nghttp2_session_del(session_); }

std::int32_t Http2Client::request(std::string_view method, std::string_view path, const Headers& headers,
                                  std::optional<std::string> body) {
  std::vector<nghttp2_nv> entries = {entry(":method", method), entry(":path", path), entry(":scheme", "http"),
                                     entry(":authority", "example.test")};
  for (const Header& header : headers) entries.push_back(entry(header.name, header.value));
  nghttp2_data_provider provider{};
  provider.read_callback = Callbacks::read_body;
  const std::int32_t id =
      nghttp2_submit_request(session_, nullptr, entries.data(), entries.size(), body ? &provider : nullptr, this);
  // The id is known only after the submit; storing the body this late works because nothing reads
  // it before the next flush.
  if (body) bodies_[id] = std::move(*body);
  // Makes an entry that has not ended, so run() waits for this stream even if nothing arrives on
  // it.
  answers[id];
  return id;
}

void Http2Client::flush() {
  const std::uint8_t* data = nullptr;
  // The bytes belong to the session and last only until the next call, so each piece is sent
  // before asking for more.
  for (ssize_t size; (size = nghttp2_session_mem_send(session_, &data)) > 0;) socket_.send(text(data, size));
}

void Http2Client::reset(std::int32_t id) {
  nghttp2_submit_rst_stream(session_, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
  flush();
}

void Http2Client::run() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<char> buffer(16384);
  while (std::chrono::steady_clock::now() < deadline) {
    // Besides new requests, this sends the acknowledgements and window updates that nghttp2 queued
    // while reading; without them a long answer would stall.
    flush();
    bool open = false;
    for (const auto& [id, answer] : answers) open = open || !answer.ended;
    if (!open) return;
    pollfd ready{.fd = socket_.fd(), .events = POLLIN, .revents = 0};
    // The short wait brings the loop back to its deadline when the server stays silent.
    if (::poll(&ready, 1, 100) <= 0) continue;
    const auto count = ::recv(socket_.fd(), buffer.data(), buffer.size(), 0);
    if (count <= 0) {
      disconnected = true;
      return;
    }
    if (nghttp2_session_mem_recv(session_, reinterpret_cast<const std::uint8_t*>(buffer.data()),
                                 static_cast<std::size_t>(count)) < 0) {
      return;
    }
  }
}

}  // namespace tarnwhisk::net::testing
