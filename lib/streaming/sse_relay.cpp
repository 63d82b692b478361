/*
 * Opens an upstream event stream and serves it again as the body of a response.
 * `upstream_response` dials once and answers 502 unless a stream opens; after that `relay_next` is
 * asked for one chunk at a time, handing out queued messages before it reads more. When the
 * upstream is lost, it waits out the retry time and dials again within the same body. The Relay
 * carries the state across connections, and its `end` may come from another thread to break off
 * whatever is in progress.
 */
#include "streaming/sse_relay.h"

#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "net/http_client.h"
#include "net/status_reason.h"
#include "runtime/channel.h"
#include "runtime/runtime.h"
#include "streaming/sse_frame.h"
#include "streaming/sse_response.h"
#include "streaming/stream_body.h"
#include "types/http.h"

namespace tarnwhisk::streaming {

namespace {

constexpr std::uint32_t kDefaultRetryMs = 3000;

// `stream` is set only for Opened; the other two kinds carry their message in `text`.
struct Attempt {
  enum class Kind : std::uint8_t { Opened, Unreachable, Refused };
  Kind kind;
  std::string text;
  std::shared_ptr<net::HttpStream> stream;
};

// What a dial reports: its outcome, or none when the relay ended first.
using DialReport = runtime::UnboundedSender<std::optional<Attempt>>;

// `stream` and `dialling` are guarded by the mutex because `end` reaches them from other threads.
// `last_id`, `retry_ms`, `parser` and `pending` have no lock: they belong to the coroutine that
// currently drives the relay and must not be touched from a callback.
struct Relay {
  explicit Relay(std::string url) : url(std::move(url)) {}

  const std::string url;
  std::optional<std::string> last_id;
  std::uint32_t retry_ms = kDefaultRetryMs;
  std::optional<SseFrameParser> parser;
  std::deque<SseMessage> pending;
  EndSignal signal;
  std::optional<ConnectionGuard> guard;

  // Returns a shared copy, so a reader keeps its stream alive while it waits, even if the relay's
  // own pointer is replaced meanwhile.
  std::shared_ptr<net::HttpStream> current() {
    std::scoped_lock lock(mutex);
    return stream;
  }
  void replace(std::shared_ptr<net::HttpStream> next) {
    std::scoped_lock lock(mutex);
    stream = std::move(next);
  }
  // Told when the relay ends while it waits for a dial; none once the wait is over.
  void watch_dial(std::optional<DialReport> report) {
    std::scoped_lock lock(mutex);
    dialling = std::move(report);
    // Covers an end that came before the report was stored. `end` raises the signal before it
    // takes the lock, so either this test sees the signal or `end` finds the report; if both send,
    // the wait takes the first.
    if (dialling && signal.is_ended()) std::ignore = dialling->send(std::nullopt);
  }
  // From any thread: the body ends, and a read, a dial or the wait for one in progress breaks off.
  void end() {
    signal.end();
    dial_stop.stop();
    std::scoped_lock lock(mutex);
    if (stream) stream->abort();
    if (dialling) std::ignore = dialling->send(std::nullopt);
  }

  // Every dial of the relay; once it has ended, an upstream that accepts and never answers keeps no socket.
  const net::DialStop dial_stop;

 private:
  std::mutex mutex;
  std::shared_ptr<net::HttpStream> stream;
  std::optional<DialReport> dialling;
};

runtime::Task<Attempt> attempt(std::string url, std::optional<std::string> last_id, net::DialStop stop) {
  net::Headers headers{{"accept", "text/event-stream"}};
  if (last_id) headers.push_back({"last-event-id", *std::move(last_id)});
  Result<std::shared_ptr<net::HttpStream>> stream =
      co_await net::http_get_stream(url, std::move(headers), std::move(stop));
  if (!stream) {
    co_return Attempt{Attempt::Kind::Unreachable,
                      fmt::format("sse upstream connect to {} failed: {}", url, stream.error().text())};
  }
  const std::uint16_t status = (*stream)->status;
  std::string_view content_type = net::find_header((*stream)->headers, "content-type").value_or("");
  // A content type that fails this test is emptied, which makes the answer a refusal below and
  // keeps the odd bytes out of the message.
  if (!types::is_visible_ascii(content_type)) content_type = {};
  // Opened needs both a 2xx status and an event-stream content type: a 200 with `text/html` is
  // refused.
  if (status < 200 || status > 299 || content_type.find("text/event-stream") == std::string_view::npos) {
    const std::string_view reason = net::registered_reason(status);
    co_return Attempt{Attempt::Kind::Refused,
                      fmt::format("sse upstream {} responded {} {} ({})", url, status,
                                  reason.empty() ? "<unknown status code>" : reason, content_type)};
  }
  co_return Attempt{Attempt::Kind::Opened, {}, *std::move(stream)};
}

// Dials beside the caller, so that the end of the relay (its client leaving, its mock removed) ends the wait at once,
// and gives the dial up: an upstream that accepts and never answers would otherwise hold it for good.
runtime::Task<std::optional<Attempt>> dial(Relay& relay) {
  auto [report, outcome] = runtime::unbounded_channel<std::optional<Attempt>>();
  relay.watch_dial(report);
  // The lambda captures nothing and takes all it needs as parameters. These are moved into the
  // coroutine's frame, whereas captures would die with the temporary lambda while the dial still
  // runs.
  co_await runtime::spawn_here(
      [](std::string url, std::optional<std::string> last_id, net::DialStop stop, DialReport to) -> runtime::Task<> {
        std::ignore = to.send(co_await attempt(std::move(url), std::move(last_id), std::move(stop)));
      }(relay.url, relay.last_id, relay.dial_stop, std::move(report)));
  std::optional<std::optional<Attempt>> answered = co_await outcome.receive();
  relay.watch_dial(std::nullopt);
  // The outer optional is empty when the channel gave nothing, the inner one when the relay ended
  // first. Both mean there is no attempt to act on.
  if (!answered || !*answered) co_return std::nullopt;
  co_return **std::move(answered);
}

// The id and retry time outlive the connection they came on: the next dial sends the last id, and
// later waits use the last retry time.
void take_messages(Relay& relay, std::vector<SseMessage> messages) {
  for (SseMessage& message : messages) {
    if (message.id) relay.last_id = message.id;
    if (message.retry) relay.retry_ms = *message.retry;
    relay.pending.push_back(std::move(message));
  }
}

runtime::Task<net::BodyChunk> relay_next(std::shared_ptr<Relay> relay) {
  for (;;) {
    if (relay->signal.is_ended()) co_return end_of_body();
    // The queue goes out first, one message per call. The upstream is therefore not read again
    // until the client has taken all that the last piece held.
    if (!relay->pending.empty()) {
      SseMessage message = std::move(relay->pending.front());
      relay->pending.pop_front();
      co_return chunk(encode_frame(message));
    }
    std::shared_ptr<net::HttpStream> stream = relay->current();
    if (!stream) {
      const Clock::time_point due = deadline_after(std::chrono::milliseconds(relay->retry_ms));
      // A wake that is not the end goes back to waiting for the same `due`, so it does not shorten
      // the retry time.
      while (!relay->signal.is_ended() && co_await relay->signal.wake.wait_until(due)) {
      }
      if (relay->signal.is_ended()) co_return end_of_body();
      std::optional<Attempt> next = co_await dial(*relay);
      if (!next) co_return end_of_body();
      // A refusal fails the body. An unreachable upstream leaves no current stream, so the next
      // round waits and dials again.
      if (next->kind == Attempt::Kind::Refused) co_return Failure(TarnwhiskError::msg(next->text));
      if (next->kind == Attempt::Kind::Opened) {
        // A fresh parser, so that half a line or block from the lost connection cannot run into
        // the new one.
        relay->parser.emplace();
        relay->replace(std::move(next->stream));
        // A removal that came while dialling missed this stream.
        if (relay->signal.is_ended()) relay->end();
      }
      continue;
    }
    net::BodyChunk piece = co_await stream->next();
    // An error and a plain end are treated alike: both lead to another dial.
    if (!piece || !*piece) {
      // What is left of an unfinished block goes with the connection.
      relay->replace(nullptr);
      continue;
    }
    Result<std::vector<SseMessage>> messages = relay->parser->push(**piece);
    if (!messages) co_return Failure(std::move(messages).error());
    take_messages(*relay, *std::move(messages));
  }
}

}  // namespace

runtime::Task<net::Response> upstream_response(std::shared_ptr<const types::MockDefinition> mock,
                                               std::shared_ptr<const types::SseScript> script,
                                               std::shared_ptr<StreamingConnections> connections,
                                               decltype(net::Request::watch_client) watch_client) {
  if (!script->upstream) co_return net::text_response(500, "SSE upstream mock without upstream URL");
  auto relay = std::make_shared<Relay>(*script->upstream);
  const std::weak_ptr<Relay> weak = relay;
  // Registered before the first dial, so a client that leaves during it can end the wait.
  if (watch_client) {
    watch_client([weak] {
      if (auto open = weak.lock()) open->end();
    });
  }
  std::optional<Attempt> first = co_await dial(*relay);
  if (!first) co_return net::text_response(502, "SSE upstream ended before opening");
  if (first->kind != Attempt::Kind::Opened) co_return net::text_response(502, std::move(first->text));
  relay->parser.emplace();
  relay->replace(std::move(first->stream));
  relay->guard.emplace(connections, mock->id, [weak] {
    if (auto open = weak.lock()) open->end();
  });
  net::Response response = stream_head(true);
  response.on_client_gone = [weak] {
    if (auto open = weak.lock()) open->end();
  };
  // The body takes over the owning pointer and the callbacks hold weak ones. Once the body and any
  // call in progress are gone, the relay goes too, and a late callback finds nothing to end.
  response.body = net::BodyStream([relay = std::move(relay)] { return relay_next(relay); });
  finalize(*mock, response);
  co_return response;
}

}  // namespace tarnwhisk::streaming
