#include "streaming/ws_upstream.h"

#include <fmt/format.h>

#include "net/websocket.h"
#include "runtime/runtime.h"
#include "streaming/ws_handler.h"

namespace tarnwhisk::streaming {

namespace {

// What the pump waits for: the upstream's next message (none at its end), or a command (none once the driver let go).
struct PumpInput {
  struct Upstream {
    std::optional<net::WsReceived> message;
  };
  struct Command {
    std::optional<WsUpstreamCmd> command;
  };
  std::variant<Upstream, Command> input;
};

// After the last command the upstream is to end soon, also when the pump waits on a write that an upstream that
// reads nothing never takes: what was sent before still goes out meanwhile.
runtime::Task<> forward_commands(runtime::UnboundedReceiver<WsUpstreamCmd> commands,
                                 runtime::UnboundedSender<PumpInput> input, std::weak_ptr<net::WebSocket> upstream) {
  for (;;) {
    std::optional<WsUpstreamCmd> command = co_await commands.receive();
    const bool last = !command || std::holds_alternative<WsUpstreamCmd::Close>(command->command);
    const bool taken = input.send({PumpInput::Command{std::move(command)}});
    if (last) {
      if (auto open = upstream.lock()) open->interrupt_reads();
    }
    if (!taken || last) co_return;
  }
}

runtime::Task<> pump(std::shared_ptr<net::WebSocket> upstream, runtime::UnboundedReceiver<WsUpstreamCmd> commands,
                     UpstreamEvents events) {
  auto [sender, input] = runtime::unbounded_channel<PumpInput>();
  std::ignore = runtime::spawn(forward_commands(std::move(commands), sender, upstream));
  upstream->start_reader([to = sender](std::optional<net::WsReceived> message) mutable {
    std::ignore = to.send({PumpInput::Upstream{std::move(message)}});
  });
  auto backlog = std::make_shared<WsBacklog>(upstream);
  for (;;) {
    std::optional<PumpInput> next = co_await input.receive();
    if (!next) break;
    if (auto* from = std::get_if<PumpInput::Upstream>(&next->input)) {
      if (!from->message || from->message->kind == net::WsReceived::Kind::Close) {
        events({UpstreamEvent::Closed{}});
        break;
      }
      types::WsFrame frame = frame_of(*std::move(from->message));
      auto [place, read_on] = backlog->enter(size_of(frame));
      events({UpstreamEvent::Message{std::move(frame), std::move(place)}});
      if (read_on) upstream->read_more();
      continue;
    }
    std::optional<WsUpstreamCmd>& command = std::get<PumpInput::Command>(next->input).command;
    if (!command || std::holds_alternative<WsUpstreamCmd::Close>(command->command)) break;
    if (auto* send = std::get_if<WsUpstreamCmd::Send>(&command->command)) {
      if (const auto* text = std::get_if<types::WsFrame::Text>(&send->frame.data)) {
        std::ignore = co_await upstream->send_text(text->text);
      } else {
        const auto& bytes = std::get<types::WsFrame::Binary>(send->frame.data).bytes;
        std::ignore = co_await upstream->send_binary(bytes ? std::string_view(*bytes) : std::string_view());
      }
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
