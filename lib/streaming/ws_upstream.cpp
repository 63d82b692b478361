#include "streaming/ws_upstream.h"

#include <atomic>

#include <fmt/format.h>

#include "net/websocket.h"
#include "runtime/runtime.h"
#include "streaming/ws_handler.h"

namespace tarnwhisk::streaming {

namespace {

// What the pump waits for: the end of the upstream, or a command (none once the driver let go).
struct PumpInput {
  struct UpstreamGone {};
  struct Command {
    std::optional<WsUpstreamCmd> command;
  };
  std::variant<UpstreamGone, Command> input;
};

// After the last command the upstream is to end soon, also when the pump waits on a write that an upstream that
// reads nothing never takes: what was sent before still goes out meanwhile. The driver has let go of it then, so the
// read that the interruption ends reports no end of the upstream.
runtime::Task<> forward_commands(runtime::UnboundedReceiver<WsUpstreamCmd> commands,
                                 runtime::UnboundedSender<PumpInput> input, std::weak_ptr<net::WebSocket> upstream,
                                 std::shared_ptr<std::atomic<bool>> let_go) {
  for (;;) {
    std::optional<WsUpstreamCmd> command = co_await commands.receive();
    const bool last = !command || std::holds_alternative<WsUpstreamCmd::Close>(command->command);
    if (last) let_go->store(true, std::memory_order_release);
    const bool taken = input.send({PumpInput::Command{std::move(command)}});
    if (last) {
      if (auto open = upstream.lock()) open->let_go();
    }
    if (!taken || last) co_return;
  }
}

// The upstream is read in a task of its own, so that what it sends is reported as fast as the driver passes it on,
// whatever the pump is writing to it meanwhile. Its end is reported unless the driver let go of it first.
void read_upstream(net::WebSocket& upstream, std::shared_ptr<WsBacklog> backlog, UpstreamEvents events,
                   runtime::UnboundedSender<PumpInput> pump, std::shared_ptr<const std::atomic<bool>> let_go) {
  upstream.start_reader([backlog = std::move(backlog), events = std::move(events), pump = std::move(pump),
                         let_go = std::move(let_go)](std::optional<net::WsReceived> message) mutable {
    if (message && message->kind != net::WsReceived::Kind::Close) {
      types::WsFrame frame = frame_of(*std::move(message));
      WsBacklog::Place place = backlog->enter(size_of(frame));
      events({UpstreamEvent::Message{std::move(frame), std::move(place)}});
      return;
    }
    if (!let_go->load(std::memory_order_acquire)) events({UpstreamEvent::Closed{}});
    std::ignore = pump.send({PumpInput::UpstreamGone{}});
  });
}

runtime::Task<> pump(std::shared_ptr<net::WebSocket> upstream, runtime::UnboundedReceiver<WsUpstreamCmd> commands,
                     UpstreamEvents events) {
  auto [sender, input] = runtime::unbounded_channel<PumpInput>();
  const auto let_go = std::make_shared<std::atomic<bool>>(false);
  std::ignore = runtime::spawn(forward_commands(std::move(commands), sender, upstream, let_go));
  read_upstream(*upstream, std::make_shared<WsBacklog>(upstream), std::move(events), std::move(sender), let_go);
  for (;;) {
    std::optional<PumpInput> next = co_await input.receive();
    if (!next || std::holds_alternative<PumpInput::UpstreamGone>(next->input)) break;
    std::optional<WsUpstreamCmd>& command = std::get<PumpInput::Command>(next->input).command;
    if (!command || std::holds_alternative<WsUpstreamCmd::Close>(command->command)) break;
    if (auto* send = std::get_if<WsUpstreamCmd::Send>(&command->command)) {
      std::ignore = co_await send_frame(*upstream, send->frame);
    }
  }
  // The connection ends without a Close frame of ours.
  upstream->abort();
}

}  // namespace

runtime::Task<std::optional<runtime::UnboundedSender<WsUpstreamCmd>>> dial_ws_upstream(std::string url,
                                                                                       UpstreamEvents events,
                                                                                       net::DialStop stop) {
  Result<std::shared_ptr<net::WebSocket>> upstream = co_await net::WebSocket::connect(url, std::move(stop));
  if (!upstream) {
    events({UpstreamEvent::Error{fmt::format("connect to {} failed", url)}});
    co_return std::nullopt;
  }
  events({UpstreamEvent::Open{}});
  auto [commands, receiver] = runtime::unbounded_channel<WsUpstreamCmd>();
  net::WebSocket& socket = **upstream;
  socket.spawn_here(pump(*std::move(upstream), std::move(receiver), std::move(events)));
  co_return std::move(commands);
}

}  // namespace tarnwhisk::streaming
