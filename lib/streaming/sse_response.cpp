/*
 * Builds event-stream responses from two sources: a script played back on a timer, and a handler
 * that pushes messages into a channel. In both, the body is pulled one chunk at a time from shared
 * state that the body itself owns. A removed mock or a departed client reaches that state through
 * an end signal for scripts and a Close message for handlers. `finalize` runs last on either
 * response, so the mock's headers replace those already set.
 */
#include "streaming/sse_response.h"

#include <chrono>

#include "net/headers.h"
#include "runtime/runtime.h"
#include "runtime/timer.h"
#include "streaming/stream_body.h"
#include "support/ascii.h"
#include "support/match.h"
#include "template/engine.h"

namespace tarnwhisk::streaming {

namespace {

constexpr std::string_view kKeepAliveComment = ":\n\n";
// A script that never waits yields its worker this often, so that other connections are served meanwhile.
constexpr std::uint32_t kEventsPerYield = 16;

struct Playback {
  Playback(types::RequestContext ctx, std::shared_ptr<const types::SseScript> script)
      : ctx(std::move(ctx)), script(std::move(script)) {
    // `this->` is needed: the parameter of the same name has been moved from and is null here.
    // Without a count, `repeats_left` stays empty and the script repeats until it is ended.
    if (const auto* times = std::get_if<types::SseRepeat::Times>(&this->script->repeat.repeat)) {
      repeats_left = times->count;
    }
    if (this->script->keep_alive) keep_alive_due = deadline_after(*this->script->keep_alive);
  }

  types::RequestContext ctx;
  std::shared_ptr<const types::SseScript> script;
  std::optional<std::uint32_t> repeats_left;
  std::size_t index = 0;
  bool started = false;
  bool finished = false;
  std::uint32_t since_yield = 0;
  // When the event at `index` is due, once its delay has begun.
  std::optional<Clock::time_point> due;
  std::optional<Clock::time_point> keep_alive_due;
  EndSignal signal;
  std::optional<ConnectionGuard> guard;
};

enum class Wake : std::uint8_t { Due, Ended, KeepAlive };

// Waits until `until` (forever when absent), the end signal, or the next keep-alive comment.
runtime::Task<Wake> wait_until(Playback& playback, std::optional<Clock::time_point> until) {
  for (;;) {
    if (playback.signal.is_ended()) co_return Wake::Ended;
    Clock::time_point deadline = until.value_or(Clock::time_point::max());
    // Strictly earlier: when an event and a comment are due at the same moment, the event goes
    // out.
    const bool keep_alive = playback.keep_alive_due && *playback.keep_alive_due < deadline;
    if (keep_alive) deadline = *playback.keep_alive_due;
    if (Clock::now() >= deadline) co_return keep_alive ? Wake::KeepAlive : Wake::Due;
    co_await playback.signal.wake.wait_until(deadline);
  }
}

net::BodyChunk keep_alive_comment(Playback& playback) {
  // The next comment is timed from this one, not from the last event. Callers get here only after
  // a KeepAlive wake, which needs `keep_alive` to be set.
  playback.keep_alive_due = deadline_after(*playback.script->keep_alive);
  return chunk(std::string(kKeepAliveComment));
}

std::string event_data(const types::SseData& data, const types::RequestContext& ctx) {
  return support::match(
      data.data, [](const types::SseData::Text& text) { return text.text; },
      [&](const types::SseData::Template& text) {
        // A template that fails sends its event without data.
        Result<std::string> rendered = templates::render_template_with_hash(text.text, text.hash, ctx);
        return rendered ? *std::move(rendered) : std::string();
      });
}

// Each call gives one chunk and leaves its place in the playback, so the next call resumes there.
// `playback` is held by value to keep the state alive across the waits.
runtime::Task<net::BodyChunk> next_event(std::shared_ptr<Playback> playback) {
  Playback& p = *playback;
  const types::SseScript& script = *p.script;
  for (;;) {
    if (p.signal.is_ended()) co_return end_of_body();
    if (p.finished) {
      if (script.close_after) co_return end_of_body();
      // With no event left to wait for, the stream stays open on comments alone until it is ended.
      if (co_await wait_until(p, std::nullopt) == Wake::KeepAlive) co_return keep_alive_comment(p);
      co_return end_of_body();
    }
    if (!p.started) {
      p.started = true;
      // Sent once, ahead of the first event; later rounds of the script do not repeat it.
      if (script.retry_ms) co_return chunk(encode_scripted_event(std::nullopt, std::nullopt, script.retry_ms, {}));
    }
    if (p.index >= script.events.size()) {
      if (p.repeats_left) {
        // The count is the total number of rounds. With 3, the end of the first round leaves 2,
        // that of the second leaves 1, and the third finishes. 0 and 1 both play once.
        if (*p.repeats_left < 2) {
          p.finished = true;
          continue;
        }
        --*p.repeats_left;
      }
      p.index = 0;
      // Without this an empty script that repeats would index past its events.
      if (script.events.empty()) {
        p.finished = true;
        continue;
      }
    }
    const types::SseEvent& event = script.events[p.index];
    if (event.delay) {
      // Set once per event, because a keep-alive comment returns from here and the next call comes
      // back to the same event. With a delay of 10 s and comments every 4 s, a prompt client sees
      // comments at about 4 s and 8 s and the event at 10 s; a new deadline each time would never
      // be reached.
      if (!p.due) p.due = deadline_after(*event.delay);
      const Wake wake = co_await wait_until(p, p.due);
      if (wake == Wake::Ended) co_return end_of_body();
      if (wake == Wake::KeepAlive) co_return keep_alive_comment(p);
      p.due.reset();
    } else if (++p.since_yield >= kEventsPerYield) {
      p.since_yield = 0;
      co_await runtime::sleep_for(std::chrono::nanoseconds(0));
      // The stream may have been ended while this task stood aside.
      if (p.signal.is_ended()) co_return end_of_body();
    }
    // Advanced only after the waits, so a call that returned a comment has not skipped the event.
    ++p.index;
    if (script.keep_alive) p.keep_alive_due = deadline_after(*script.keep_alive);
    co_return chunk(encode_scripted_event(event.event, event.id, event.retry_ms, event_data(event.data, p.ctx)));
  }
}

// The body of a handler's stream: its channel, and its registration.
struct HandlerStream {
  explicit HandlerStream(runtime::UnboundedReceiver<SseSinkMsg> receiver) : receiver(std::move(receiver)) {}
  runtime::UnboundedReceiver<SseSinkMsg> receiver;
  std::optional<ConnectionGuard> guard;
};

runtime::Task<net::BodyChunk> next_message(std::shared_ptr<HandlerStream> stream) {
  std::optional<SseSinkMsg> message = co_await stream->receiver.receive();
  if (!message) co_return end_of_body();
  if (auto* event = std::get_if<SseSinkMsg::Event>(&message->message)) co_return chunk(encode_frame(event->message));
  if (std::holds_alternative<SseSinkMsg::Close>(message->message)) co_return end_of_body();
  // A handler's failure becomes an error of the body, which sets it apart from an ordinary end.
  co_return net::BodyChunk(Failure(TarnwhiskError::msg("tarnwhisk sse handler error")));
}

// `failure` is a second sender because the handler takes the first. It is used after the handler
// has returned, so the error queues behind what the handler had sent by then.
runtime::Task<> run_handler_task(SseHandlerFn handler, types::RequestContext ctx, SseSink sink, SseSink failure) {
  Result<void> outcome = co_await handler(std::move(ctx), std::move(sink));
  if (!outcome) std::ignore = failure.send(SseSinkMsg{SseSinkMsg::Error{}});
}

}  // namespace

void finalize(const types::MockDefinition& mock, net::Response& response) {
  const auto put = [&](std::string name, std::string_view value) {
    // Names are compared exactly, hence the lowering before each call. Of two mock headers with
    // the same name, the later one stays.
    std::erase_if(response.headers, [&](const net::Header& header) { return header.name == name; });
    response.headers.push_back({std::move(name), net::outgoing_header_value(value)});
  };
  for (const auto& [name, value] : mock.response.headers) {
    std::string lowered = support::to_ascii_lower(name);
    if (net::is_token(lowered) && net::is_header_value(value)) put(std::move(lowered), value);
  }
  // Put last, so it replaces an `x-mock-id` among the mock's own headers.
  if (net::is_header_value(mock.id.view())) put("x-mock-id", mock.id.view());
}

net::Response declarative_response(const types::MockDefinition& mock, std::shared_ptr<const types::SseScript> script,
                                   StreamRequest request, const std::shared_ptr<StreamingConnections>& connections) {
  auto playback = std::make_shared<Playback>(build_ctx(mock, std::move(request)), std::move(script));
  const std::weak_ptr<Playback> weak = playback;
  // The callbacks hold weak pointers, leaving the body as owner; a strong one could keep the
  // playback alive after its body is gone.
  playback->guard.emplace(connections, mock.id, [weak] {
    if (auto open = weak.lock()) open->signal.end();
  });
  net::Response response = stream_head(false);
  response.on_client_gone = [weak] {
    if (auto open = weak.lock()) open->signal.end();
  };
  response.body = net::BodyStream([playback = std::move(playback)] { return next_event(playback); });
  finalize(mock, response);
  return response;
}

net::Response handler_response(const types::MockDefinition& mock, const SseHandlerFn& handler, StreamRequest request,
                               const std::shared_ptr<StreamingConnections>& connections) {
  types::RequestContext ctx = build_ctx(mock, std::move(request));
  auto [sink, receiver] = runtime::unbounded_channel<SseSinkMsg>();
  auto stream = std::make_shared<HandlerStream>(std::move(receiver));
  // The removal of the mock ends the stream after what was queued before it.
  stream->guard.emplace(connections, mock.id,
                        [closer = sink] mutable { std::ignore = closer.send(SseSinkMsg{SseSinkMsg::Close{}}); });
  net::Response response = stream_head(true);
  response.on_client_gone = [gone = sink] mutable { std::ignore = gone.send(SseSinkMsg{SseSinkMsg::Close{}}); };
  SseSink failure = sink;
  // The handler runs as its own task, with its own copy of the function and the context. The
  // channel is unbounded, so a slow client does not hold the handler back and unsent messages pile
  // up in memory.
  std::ignore = runtime::spawn(run_handler_task(handler, std::move(ctx), std::move(sink), std::move(failure)));
  response.body = net::BodyStream([stream = std::move(stream)] { return next_message(stream); });
  finalize(mock, response);
  return response;
}

}  // namespace tarnwhisk::streaming
