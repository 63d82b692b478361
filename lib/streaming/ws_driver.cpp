#include "streaming/ws_driver.h"

#include <atomic>
#include <deque>

#include <fmt/format.h>

#include "runtime/runtime.h"
#include "streaming/ws_session.h"

namespace tarnwhisk::streaming {

namespace detail {

// What the driver waits for, in one queue: the client's messages (none at its end), commands, upstream events, and
// the removal of the mock.
struct DriverInput {
  struct InboundEnd {};
  struct Removed {};
  std::variant<WsInbound, InboundEnd, WsUpstreamCmd, UpstreamEvent, Removed> input;
  // Which dial an upstream event comes from, counted from 1.
  std::uint64_t dial = 0;
};

}  // namespace detail

namespace {

using detail::DriverInput;

std::atomic<std::uint64_t> connection_counter{0};

WsFrame copy_of(const WsFrame& frame) { return frame; }

// A listener's answer, or none once the mock was removed.
using Answer = std::optional<Result<bool>>;

runtime::Task<> deliver_answer(runtime::Task<Result<bool>> call, runtime::UnboundedSender<Answer> to) {
  std::ignore = to.send(co_await std::move(call));
}

runtime::Task<> forward_inbound(runtime::UnboundedReceiver<WsInbound> inbound,
                                runtime::UnboundedSender<DriverInput> input) {
  while (std::optional<WsInbound> message = co_await inbound.receive()) {
    if (!input.send({*std::move(message)})) co_return;
  }
  std::ignore = input.send({DriverInput::InboundEnd{}});
}

class Driver {
 public:
  Driver(WsConnection connection, std::optional<std::string> link_url, WsDispatchFn dispatch)
      : connection_(std::move(connection)), link_url_(std::move(link_url)), dispatch_(std::move(dispatch)) {
    auto [sender, receiver] = runtime::unbounded_channel<DriverInput>();
    input_ = std::make_unique<runtime::UnboundedReceiver<DriverInput>>(std::move(receiver));
    sender_ = std::make_unique<runtime::UnboundedSender<DriverInput>>(std::move(sender));
    auto [answer_sender, answer_receiver] = runtime::unbounded_channel<Answer>();
    answers_ = std::make_unique<runtime::UnboundedReceiver<Answer>>(std::move(answer_receiver));
    answer_sender_ = std::make_unique<runtime::UnboundedSender<Answer>>(answer_sender);
    // Whatever the driver awaits, the removal wakes it.
    connection_.removal->on_fire([input = *sender_, answers = std::move(answer_sender)] mutable {
      std::ignore = input.send({DriverInput::Removed{}});
      std::ignore = answers.send(std::nullopt);
    });
  }

  runtime::Task<Result<void>> run() {
    auto seed = std::make_unique<WsConnectionSeed>(WsConnectionSeed{.ctx = connection_.ctx,
                                                                    .protocols = requested_protocols(connection_.ctx),
                                                                    .client = connection_.outbound.handling(handling_),
                                                                    .server = WsCommandSender(*sender_, handling_)});
    std::ignore = runtime::spawn(forward_inbound(std::move(connection_.inbound), *sender_));
    Answer connected = co_await dispatch({WsDriverEvent::Connection{std::move(seed)}});
    if (!connected) co_return Result<void>();
    if (!*connected) co_return Failure(std::move(*connected).error());
    for (;;) {
      std::optional<DriverInput> next = co_await take();
      if (!next || removed()) co_return Result<void>();
      if (auto* command = std::get_if<WsUpstreamCmd>(&next->input)) {
        co_await carry_out(std::move(*command));
        continue;
      }
      if (auto* event = std::get_if<UpstreamEvent>(&next->input)) {
        // The end of a real server that `server.close()` let go of must not empty the slot of the next.
        if (next->dial != last_dial_ && std::holds_alternative<UpstreamEvent::Closed>(event->event)) continue;
        std::optional<Result<void>> end = co_await on_upstream(std::move(*event));
        if (end) co_return *std::move(end);
        continue;
      }
      WsClose close;
      if (auto* inbound = std::get_if<WsInbound>(&next->input)) {
        if (auto* frame = std::get_if<WsFrame>(&inbound->message)) {
          Answer answer = co_await dispatch({WsDriverEvent::ClientMessage{copy_of(*frame)}}, inbound->place);
          if (!answer) co_return Result<void>();
          if (!*answer) co_return Failure(std::move(*answer).error());
          if (!**answer && upstream_) {
            std::ignore = upstream_->send({WsUpstreamCmd::Send{std::move(*frame), std::move(inbound->place)}});
          }
          continue;
        }
        close = std::get<WsClose>(std::move(inbound->message));
      }
      // The client's close ends the driver, however the listener takes it.
      std::ignore = co_await dispatch({WsDriverEvent::ClientClose{std::move(close)}});
      co_return Result<void>();
    }
  }

 private:
  bool removed() const { return connection_.removal->fired(); }

  // The listener's answer; none once the mock was removed, even when the answer comes later, since the driver is
  // then done. What the listener sends meanwhile takes the place of the message it handles.
  runtime::Task<Answer> dispatch(WsDriverEvent event, WsBacklog::Place handled = nullptr) {
    if (removed()) co_return std::nullopt;
    handling_->begin(std::move(handled));
    co_await runtime::spawn_here(deliver_answer(dispatch_(std::move(event)), *answer_sender_));
    std::optional<Answer> settled = co_await answers_->receive();
    handling_->end();
    if (!settled || !*settled || removed()) co_return std::nullopt;
    co_return *std::move(settled);
  }

  // The next input; commands queued meanwhile are carried out before a client message.
  runtime::Task<std::optional<DriverInput>> take() {
    if (deferred_.empty()) {
      std::optional<DriverInput> next = co_await input_->receive();
      if (!next || !is_client(*next)) co_return next;
      deferred_.push_back(*std::move(next));
    }
    if (is_client(deferred_.front())) {
      while (std::optional<DriverInput> more = input_->try_receive()) {
        if (auto* command = std::get_if<WsUpstreamCmd>(&more->input)) {
          co_await carry_out(std::move(*command));
        } else {
          deferred_.push_back(*std::move(more));
        }
      }
    }
    DriverInput next = std::move(deferred_.front());
    deferred_.pop_front();
    co_return next;
  }

  static bool is_client(const DriverInput& input) {
    return std::holds_alternative<WsInbound>(input.input) ||
           std::holds_alternative<DriverInput::InboundEnd>(input.input);
  }

  runtime::Task<> carry_out(WsUpstreamCmd command) {
    if (std::holds_alternative<WsUpstreamCmd::Connect>(command.command)) {
      if (upstream_ || !link_url_) co_return;
      upstream_ = co_await dial_ws_upstream(
          *link_url_,
          [events = *sender_, dial = ++last_dial_](UpstreamEvent event) mutable {
            std::ignore = events.send({std::move(event), dial});
          },
          connection_.dials);
      co_return;
    }
    if (!upstream_) co_return;
    const bool closing = std::holds_alternative<WsUpstreamCmd::Close>(command.command);
    std::ignore = upstream_->send(std::move(command));
    // A closed upstream frees its place for the next `connect`.
    if (closing) upstream_.reset();
  }

  // The end of the driver, when the event brings one.
  runtime::Task<std::optional<Result<void>>> on_upstream(UpstreamEvent event) {
    WsDriverEvent dispatched;
    WsBacklog::Place handled;
    if (std::holds_alternative<UpstreamEvent::Open>(event.event)) {
      dispatched = {WsDriverEvent::ServerOpen{}};
    } else if (auto* message = std::get_if<UpstreamEvent::Message>(&event.event)) {
      dispatched = {WsDriverEvent::ServerMessage{copy_of(message->frame)}};
      handled = message->place;
    } else if (auto* error = std::get_if<UpstreamEvent::Error>(&event.event)) {
      dispatched = {WsDriverEvent::ServerError{std::move(error->message)}};
    } else {
      upstream_.reset();
      dispatched = {WsDriverEvent::ServerClose{}};
    }
    Answer answer = co_await dispatch(std::move(dispatched), std::move(handled));
    if (!answer) co_return Result<void>();
    if (!*answer) co_return Failure(std::move(*answer).error());
    if (**answer) co_return std::nullopt;
    if (auto* message = std::get_if<UpstreamEvent::Message>(&event.event)) {
      std::ignore = connection_.outbound.send({std::move(message->frame), std::move(message->place)});
    } else if (std::holds_alternative<UpstreamEvent::Closed>(event.event)) {
      std::ignore = connection_.outbound.send({WsClose{1000, {}}});
      co_return Result<void>();
    }
    co_return std::nullopt;
  }

  WsConnection connection_;
  std::optional<std::string> link_url_;
  WsDispatchFn dispatch_;
  std::unique_ptr<runtime::UnboundedReceiver<DriverInput>> input_;
  std::unique_ptr<runtime::UnboundedSender<DriverInput>> sender_;
  std::unique_ptr<runtime::UnboundedReceiver<Answer>> answers_;
  std::unique_ptr<runtime::UnboundedSender<Answer>> answer_sender_;
  std::deque<DriverInput> deferred_;
  const std::shared_ptr<WsHandling> handling_ = std::make_shared<WsHandling>();
  std::optional<runtime::UnboundedSender<WsUpstreamCmd>> upstream_;
  std::uint64_t last_dial_ = 0;
};

}  // namespace

WsCommandSender::WsCommandSender(runtime::UnboundedSender<DriverInput> sender,
                                 std::shared_ptr<const WsHandling> handling)
    : sender_(std::make_unique<runtime::UnboundedSender<DriverInput>>(std::move(sender))),
      handling_(std::move(handling)) {}
WsCommandSender::WsCommandSender(const WsCommandSender& other)
    : sender_(std::make_unique<runtime::UnboundedSender<DriverInput>>(*other.sender_)), handling_(other.handling_) {}
WsCommandSender& WsCommandSender::operator=(const WsCommandSender& other) {
  sender_ = std::make_unique<runtime::UnboundedSender<DriverInput>>(*other.sender_);
  handling_ = other.handling_;
  return *this;
}
WsCommandSender::~WsCommandSender() = default;

bool WsCommandSender::send(WsUpstreamCmd command) const {
  if (auto* frame = std::get_if<WsUpstreamCmd::Send>(&command.command); frame && !frame->place && handling_) {
    frame->place = handling_->place();
  }
  return sender_->send({std::move(command)});
}

std::string next_ws_connection_id() {
  return fmt::format("ws:{:x}", connection_counter.fetch_add(1, std::memory_order_relaxed));
}

runtime::Task<Result<void>> drive_ws_connection(WsConnection connection, std::optional<std::string> link_url,
                                                WsDispatchFn dispatch) {
  Driver driver(std::move(connection), std::move(link_url), std::move(dispatch));
  co_return co_await driver.run();
}

}  // namespace tarnwhisk::streaming
