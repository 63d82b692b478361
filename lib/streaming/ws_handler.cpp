#include "streaming/ws_handler.h"

#include "runtime/runtime.h"

namespace tarnwhisk::streaming {

namespace detail {

// Everything a handler session waits for, in one queue, so that it takes one thing at a time in arrival order. The
// client's messages go to the handler without it; only the client's end passes here.
struct SessionInput {
  struct ClientGone {
    WsClose close;
  };
  struct Removed {};
  struct OutboundGone {};
  struct HandlerDone {
    Result<void> outcome;
  };
  std::variant<ClientGone, Removed, WsOutbound, OutboundGone, HandlerDone> input;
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

runtime::Task<bool> send_frame(net::WebSocket& socket, const WsFrame& frame) {
  if (const auto* text = std::get_if<WsFrame::Text>(&frame.data)) co_return co_await socket.send_text(text->text);
  const auto& bytes = std::get<WsFrame::Binary>(frame.data).bytes;
  co_return co_await socket.send_binary(bytes ? std::string_view(*bytes) : std::string_view());
}

namespace {

constexpr std::size_t kMaxQueuedFrames = 64;
constexpr std::size_t kMaxQueuedBytes = std::size_t{256} * 1024;

}  // namespace

WsBacklog::Place WsBacklog::enter(std::size_t size) {
  bool read_on = false;
  {
    const std::scoped_lock lock(mutex_);
    ++frames_;
    bytes_ += size;
    held_ = frames_ > kMaxQueuedFrames || bytes_ > kMaxQueuedBytes;
    read_on = !held_;
  }
  if (read_on) {
    if (const auto open = reader_.lock()) open->read_more();
  }
  // The place keeps the backlog, so that a frame that outlives the relay still finds it.
  return {static_cast<const void*>(this), [self = shared_from_this(), size](const void*) { self->leave(size); }};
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

void WsHandling::begin(WsBacklog::Place place) {
  const std::scoped_lock lock(mutex_);
  place_ = std::move(place);
}

WsBacklog::Place WsHandling::place() const {
  const std::scoped_lock lock(mutex_);
  return place_;
}

bool WsOutboundSender::send(WsOutbound message) const {
  if (handling_ && !message.place && std::holds_alternative<WsFrame>(message.message))
    message.place = handling_->place();
  return link_->sender.send({std::move(message)});
}

WsOutboundSender WsOutboundSender::handling(std::shared_ptr<const WsHandling> handling) const {
  WsOutboundSender copy = *this;
  copy.handling_ = std::move(handling);
  return copy;
}

namespace {

// What the client sends, on its way to the handler straight from the client's reader, so that it never waits on what
// the session writes to the client. Cut off once the session stops relaying. Thread-safe.
class ClientInbound {
 public:
  explicit ClientInbound(runtime::UnboundedSender<WsInbound> sender) : sender_(std::move(sender)) {}

  // False once cut off, or once the handler let go of what it receives.
  bool send(WsInbound message) {
    const std::scoped_lock lock(mutex_);
    return sender_ && sender_->send(std::move(message));
  }
  void cut_off() {
    const std::scoped_lock lock(mutex_);
    sender_.reset();
  }

 private:
  std::mutex mutex_;
  std::optional<runtime::UnboundedSender<WsInbound>> sender_;
};

// The client is read in a task of its own: each message goes to the handler with its place in the client's backlog,
// and the client's end goes to the session, which passes it on in its turn, after a removal that came first.
void read_client(net::WebSocket& socket, std::shared_ptr<ClientInbound> inbound, std::shared_ptr<WsBacklog> backlog,
                 runtime::UnboundedSender<SessionInput> session) {
  socket.start_reader([inbound = std::move(inbound), backlog = std::move(backlog),
                       session = std::move(session)](std::optional<net::WsReceived> message) mutable {
    if (message && message->kind != net::WsReceived::Kind::Close) {
      WsFrame frame = frame_of(*std::move(message));
      WsBacklog::Place place = backlog->enter(size_of(frame));
      // A handler that has let go of what it receives holds nothing back: the place is given back at once.
      std::ignore = inbound->send({std::move(frame), std::move(place)});
      return;
    }
    WsClose close;
    if (message && message->code) close = {message->code, std::move(message->payload)};
    std::ignore = session.send({SessionInput::ClientGone{std::move(close)}});
  });
}

}  // namespace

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
  auto [inbound_sender, inbound_receiver] = runtime::unbounded_channel<WsInbound>();
  const auto inbound = std::make_shared<ClientInbound>(std::move(inbound_sender));
  auto removal = std::make_shared<WsRemoval>();
  const net::DialStop dials;
  WsConnection connection{.ctx = std::move(ctx),
                          .outbound = WsOutboundSender(std::make_shared<detail::OutboundLink>(self_sender)),
                          .inbound = std::move(inbound_receiver),
                          .removal = removal,
                          .dials = dials};
  std::ignore = runtime::spawn(run_handler_task(std::move(handler), std::move(connection), self_sender));
  read_client(*socket, inbound, std::make_shared<WsBacklog>(socket), self_sender);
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
      std::ignore = inbound->send({std::move(std::get<SessionInput::ClientGone>(next->input).close)});
    }
  }
  // A session that stopped relaying passes nothing more on: the handler sees the client's end.
  inbound->cut_off();
  dials.stop();
  co_await socket->finish();
}

}  // namespace tarnwhisk::streaming
