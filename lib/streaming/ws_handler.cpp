#include "streaming/ws_handler.h"

#include "runtime/runtime.h"

namespace tarnwhisk::streaming {

namespace detail {

// Everything a handler session waits for, in one queue, so that it takes one thing at a time in arrival order.
struct SessionInput {
  struct Client {
    std::optional<net::WsReceived> message;
  };
  struct Removed {};
  struct OutboundGone {};
  struct HandlerDone {
    Result<void> outcome;
  };
  std::variant<Client, Removed, WsOutbound, OutboundGone, HandlerDone> input;
};

// Shared by the copies of one outbound sender; the last one to go tells the session.
struct OutboundLink {
  explicit OutboundLink(runtime::UnboundedSender<SessionInput> sender) : sender(std::move(sender)) {}
  OutboundLink(const OutboundLink&) = delete;
  OutboundLink& operator=(const OutboundLink&) = delete;
  ~OutboundLink() { std::ignore = sender.send({SessionInput::OutboundGone{}}); }
  runtime::UnboundedSender<SessionInput> sender;
};

}  // namespace detail

namespace {

using detail::SessionInput;

runtime::Task<> run_handler_task(WsHandlerFn handler, WsConnection connection,
                                 runtime::UnboundedSender<SessionInput> done) {
  // Held until the outcome is queued, so that the session sees the outcome before the end of the senders.
  const WsOutboundSender keep = connection.outbound;
  Result<void> outcome = co_await handler(std::move(connection));
  std::ignore = done.send({SessionInput::HandlerDone{std::move(outcome)}});
}

runtime::Task<bool> send_frame(net::WebSocket& socket, const WsFrame& frame) {
  if (const auto* text = std::get_if<WsFrame::Text>(&frame.data)) co_return co_await socket.send_text(text->text);
  const auto& bytes = std::get<WsFrame::Binary>(frame.data).bytes;
  co_return co_await socket.send_binary(bytes ? std::string_view(*bytes) : std::string_view());
}

runtime::Task<> send_close(net::WebSocket& socket, const WsClose& close) {
  std::ignore = co_await socket.send_close(close.code.value_or(1000), close.reason.value_or(std::string()));
}

// After the handler returned: what it queued goes out, up to a Close of its own or 1000.
runtime::Task<> drain(net::WebSocket& socket, runtime::UnboundedReceiver<SessionInput>& input) {
  while (std::optional<SessionInput> next = input.try_receive()) {
    const auto* outbound = std::get_if<WsOutbound>(&next->input);
    if (outbound == nullptr) continue;
    if (const auto* close = std::get_if<WsClose>(&outbound->message)) co_return co_await send_close(socket, *close);
    std::ignore = co_await send_frame(socket, std::get<WsFrame>(outbound->message));
  }
  co_await send_close(socket, {});
}

}  // namespace

WsFrame frame_of(net::WsReceived message) {
  if (message.kind == net::WsReceived::Kind::Text) return {WsFrame::Text{std::move(message.payload)}};
  return {WsFrame::Binary{types::make_bytes(std::move(message.payload))}};
}

namespace {

constexpr std::size_t kMaxQueuedFrames = 64;
constexpr std::size_t kMaxQueuedBytes = std::size_t{256} * 1024;

}  // namespace

std::pair<WsBacklog::Place, bool> WsBacklog::enter(std::size_t size) {
  bool read_on = false;
  {
    const std::scoped_lock lock(mutex_);
    ++frames_;
    bytes_ += size;
    held_ = frames_ > kMaxQueuedFrames || bytes_ > kMaxQueuedBytes;
    read_on = !held_;
  }
  // The place keeps the backlog, so that a frame that outlives the relay still finds it.
  Place place(static_cast<const void*>(this), [self = shared_from_this(), size](const void*) { self->leave(size); });
  return {std::move(place), read_on};
}

void WsBacklog::leave(std::size_t size) {
  {
    const std::scoped_lock lock(mutex_);
    frames_ -= std::min(frames_, std::size_t{1});
    bytes_ -= std::min(bytes_, size);
    // Read on once half the bound is free, rather than a frame at a time.
    if (!held_ || frames_ > kMaxQueuedFrames / 2 || bytes_ > kMaxQueuedBytes / 2) return;
    held_ = false;
  }
  if (const auto open = reader_.lock()) open->read_more();
}

std::size_t size_of(const WsFrame& frame) {
  if (const auto* text = std::get_if<WsFrame::Text>(&frame.data)) return text->text.size();
  const auto& bytes = std::get<WsFrame::Binary>(frame.data).bytes;
  return bytes ? bytes->size() : 0;
}

bool WsRemoval::fired() const {
  const std::scoped_lock lock(mutex_);
  return fired_;
}

void WsRemoval::fire() {
  std::function<void()> then;
  {
    const std::scoped_lock lock(mutex_);
    if (fired_) return;
    fired_ = true;
    then = std::exchange(then_, nullptr);
  }
  if (then) then();
}

void WsRemoval::on_fire(std::function<void()> then) {
  {
    const std::scoped_lock lock(mutex_);
    if (!fired_) {
      then_ = std::move(then);
      return;
    }
  }
  then();
}

bool WsOutboundSender::send(WsOutbound message) const { return link_->sender.send({std::move(message)}); }

namespace detail {

struct SessionSocket {
  std::mutex mutex;
  std::weak_ptr<net::WebSocket> socket;
};

}  // namespace detail

WsHandlerSession::WsHandlerSession() : socket_(std::make_shared<detail::SessionSocket>()) {
  auto [sender, receiver] = runtime::unbounded_channel<SessionInput>();
  input_ = std::make_unique<runtime::UnboundedReceiver<SessionInput>>(std::move(receiver));
  sender_ = std::make_shared<runtime::UnboundedSender<SessionInput>>(std::move(sender));
}

WsHandlerSession::WsHandlerSession(WsHandlerSession&&) noexcept = default;
WsHandlerSession::~WsHandlerSession() = default;

std::function<void()> WsHandlerSession::removal_signal() const {
  return [sender = *sender_, slot = socket_] mutable {
    std::ignore = sender.send({SessionInput::Removed{}});
    // A session held up by a client that does not read takes the removal only once that send gives up.
    const std::scoped_lock lock(slot->mutex);
    if (auto open = slot->socket.lock()) open->interrupt_reads();
  };
}

runtime::Task<> WsHandlerSession::run(std::shared_ptr<net::WebSocket> socket, WsHandlerFn handler,
                                      types::RequestContext ctx) {
  runtime::UnboundedReceiver<SessionInput> input = std::move(*input_);
  runtime::UnboundedSender<SessionInput> self_sender = *sender_;
  sender_.reset();
  {
    const std::scoped_lock lock(socket_->mutex);
    socket_->socket = socket;
  }
  auto [inbound, inbound_receiver] = runtime::unbounded_channel<WsInbound>();
  auto removal = std::make_shared<WsRemoval>();
  const net::DialStop dials;
  auto backlog = std::make_shared<WsBacklog>(socket);
  WsConnection connection{.ctx = std::move(ctx),
                          .outbound = WsOutboundSender(std::make_shared<detail::OutboundLink>(self_sender)),
                          .inbound = std::move(inbound_receiver),
                          .removal = removal,
                          .dials = dials};
  std::ignore = runtime::spawn(run_handler_task(std::move(handler), std::move(connection), self_sender));
  socket->start_reader([client = self_sender](std::optional<net::WsReceived> message) mutable {
    std::ignore = client.send({SessionInput::Client{std::move(message)}});
  });
  for (bool open = true; open;) {
    std::optional<SessionInput> next = co_await input.receive();
    if (!next) break;
    open = false;
    if (std::holds_alternative<SessionInput::Removed>(next->input)) {
      removal->fire();
      co_await send_close(*socket, {1001, {}});
    } else if (auto* outbound = std::get_if<WsOutbound>(&next->input)) {
      if (auto* frame = std::get_if<WsFrame>(&outbound->message)) {
        std::ignore = co_await send_frame(*socket, *frame);
        open = true;
      } else {
        co_await send_close(*socket, std::get<WsClose>(outbound->message));
      }
    } else if (std::holds_alternative<SessionInput::OutboundGone>(next->input)) {
      co_await send_close(*socket, {});
    } else if (auto* done = std::get_if<SessionInput::HandlerDone>(&next->input)) {
      if (done->outcome) {
        co_await drain(*socket, input);
      } else {
        co_await send_close(*socket, {1011, {}});
      }
    } else {
      std::optional<net::WsReceived>& message = std::get<SessionInput::Client>(next->input).message;
      if (!message) {
        std::ignore = inbound.send({WsClose{}});
      } else if (message->kind == net::WsReceived::Kind::Close) {
        WsClose close;
        if (message->code) close = {message->code, std::move(message->payload)};
        std::ignore = inbound.send({std::move(close)});
      } else {
        WsFrame frame = frame_of(*std::move(message));
        // Entered before the handler can take it. A handler that has let go of `inbound` holds nothing back.
        auto [place, read_on] = backlog->enter(size_of(frame));
        if (!inbound.send({std::move(frame), std::move(place)}) || read_on) socket->read_more();
        open = true;
      }
    }
  }
  dials.stop();
  co_await socket->finish();
}

}  // namespace tarnwhisk::streaming
