#include "streaming/ws_session.h"

#include <atomic>
#include <mutex>
#include <variant>

#include "json/reader.h"
#include "net/headers.h"
#include "net/websocket.h"
#include "runtime/channel.h"
#include "runtime/timer.h"
#include "streaming/ws_handler.h"
#include "support/ascii.h"
#include "support/match.h"
#include "support/text.h"
#include "template/engine.h"
#include "types/criteria.h"

namespace tarnwhisk::streaming {

namespace {

using types::WsAction;
using types::WsMessageMatch;

// The outcome of a dial to the upstream; empty when the removal of the mock ended the wait.
struct Dialled {
  std::optional<Result<std::shared_ptr<net::WebSocket>>> upstream;
};

// The removal of a scripted session's mock, which may come before the session has its socket.
struct Removal {
  std::atomic<bool> removed{false};
  std::mutex mutex;
  std::weak_ptr<net::WebSocket> socket;
  // Told too while the session dials its upstream.
  std::optional<runtime::UnboundedSender<Dialled>> dialling;
  // And the dial is given up, so that an upstream that never answers keeps no socket.
  net::DialStop dial_stop;

  void fire() {
    removed.store(true, std::memory_order_release);
    give_up_dial();
    std::scoped_lock lock(mutex);
    if (auto open = socket.lock()) open->interrupt_reads();
  }
  // The client left, or the mock went: what a dial brings now reaches no one.
  void give_up_dial() {
    dial_stop.stop();
    std::scoped_lock lock(mutex);
    if (dialling) std::ignore = dialling->send({});
  }
  void attach(const std::shared_ptr<net::WebSocket>& open) {
    std::scoped_lock lock(mutex);
    socket = open;
  }
  bool fired() const { return removed.load(std::memory_order_acquire); }

  // Dials `url` in a task of its own, so that a removal ends the wait for an upstream that never answers.
  runtime::Task<std::shared_ptr<net::WebSocket>> dial(net::WebSocket& client, std::string url) {
    auto [sender, outcome] = runtime::unbounded_channel<Dialled>();
    {
      std::scoped_lock lock(mutex);
      dialling = sender;
    }
    if (fired()) co_return nullptr;
    client.spawn_here(
        [](std::string to, runtime::UnboundedSender<Dialled> report, net::DialStop stop) -> runtime::Task<> {
          Result<std::shared_ptr<net::WebSocket>> upstream = co_await net::WebSocket::connect(std::move(to), stop);
          std::ignore = report.send({std::move(upstream)});
        }(std::move(url), std::move(sender), dial_stop));
    std::optional<Dialled> dialled = co_await outcome.receive();
    {
      std::scoped_lock lock(mutex);
      dialling.reset();
    }
    if (!dialled || !dialled->upstream || !*dialled->upstream) co_return nullptr;
    co_return **std::move(dialled->upstream);
  }
};

bool lists_token(std::optional<std::string_view> value, std::string_view token) {
  if (!value) return false;
  for (const std::string_view item : support::split(*value, ",")) {
    if (support::equals_ignore_case(support::trim(item), token)) return true;
  }
  return false;
}

bool accepts(const WsMessageMatch& match, const net::WsReceived& message) {
  const bool text = message.kind == net::WsReceived::Kind::Text;
  return support::match(
      match.match, [](const WsMessageMatch::Any&) { return true; },
      [&](const WsMessageMatch::Exact& exact) { return text && message.payload == exact.text; },
      [&](const WsMessageMatch::Regex& regex) { return text && regex.regex.is_match(message.payload); },
      [&](const WsMessageMatch::JsonPath& path) {
        if (!text) return false;
        Result<json::Value> parsed = json::parse(message.payload);
        if (!parsed) return false;
        const json::Value* found = types::json_path_lookup(*parsed, path.path);
        return found != nullptr && (!path.expected || *found == *path.expected);
      },
      [&](const WsMessageMatch::Binary& binary) {
        if (text) return false;
        return binary.prefix ? message.payload.starts_with(binary.bytes) : message.payload == binary.bytes;
      },
      [](const WsMessageMatch::Never&) { return false; });
}

runtime::Task<bool> send_like(net::WebSocket& socket, const net::WsReceived& message) {
  if (message.kind == net::WsReceived::Kind::Text) co_return co_await socket.send_text(message.payload);
  co_return co_await socket.send_binary(message.payload);
}

// A message on its way from one end to the other, holding its place in its sender's backlog until it is written.
struct Forwarded {
  net::WsReceived message;
  WsBacklog::Place place;
};

// Writes what comes on `queue` to `to`, in order, until the queue ends.
runtime::Task<> pass_on(net::WebSocket& to, runtime::UnboundedReceiver<Forwarded>& queue) {
  while (std::optional<Forwarded> next = co_await queue.receive()) {
    std::ignore = co_await send_like(to, next->message);
  }
}

// The two ends a script plays between: the client, and the upstream while it lasts.
struct Ends {
  net::WebSocket& client;
  std::shared_ptr<net::WebSocket> upstream;
  // What goes to the upstream is written by a task of its own while the relay holds the upstream.
  std::optional<runtime::UnboundedSender<Forwarded>> to_upstream;
  // The place of the client message being answered.
  WsBacklog::Place place;

  void forward(const net::WsReceived& message) {
    if (to_upstream) std::ignore = to_upstream->send({message, place});
  }
};

// One action; true when it closed the session. Failed sends count as done.
runtime::Task<bool> run_action(const WsAction& action, Ends& ends, const types::RequestContext& ctx,
                               const net::WsReceived* trigger) {
  net::WebSocket& socket = ends.client;
  if (const auto* send = std::get_if<WsAction::Send>(&action.action)) {
    std::ignore = co_await socket.send_text(send->text);
  } else if (const auto* render = std::get_if<WsAction::SendTemplate>(&action.action)) {
    types::RequestContext copy = ctx;
    if (trigger != nullptr && trigger->kind == net::WsReceived::Kind::Text) {
      copy.body = trigger->payload;
      Result<json::Value> parsed = json::parse(trigger->payload);
      copy.body_json = parsed ? std::optional<json::Value>(*std::move(parsed)) : std::nullopt;
    }
    Result<std::string> rendered = templates::render_template_with_hash(render->text, render->hash, copy);
    if (rendered) std::ignore = co_await socket.send_text(*rendered);
  } else if (const auto* binary = std::get_if<WsAction::SendBinary>(&action.action)) {
    std::ignore = co_await socket.send_binary(binary->bytes);
  } else if (std::holds_alternative<WsAction::Echo>(action.action)) {
    if (trigger != nullptr) std::ignore = co_await send_like(socket, *trigger);
  } else if (const auto* delay = std::get_if<WsAction::Delay>(&action.action)) {
    co_await runtime::sleep_for(delay->duration);
  } else if (std::holds_alternative<WsAction::Forward>(action.action)) {
    if (trigger != nullptr) ends.forward(*trigger);
  } else if (const auto* close = std::get_if<WsAction::Close>(&action.action)) {
    std::ignore = co_await socket.send_close(close->code.value_or(1000), close->reason.value_or(std::string()));
    co_return true;
  }
  co_return false;
}

runtime::Task<bool> run_actions(const std::vector<WsAction>& actions, Ends& ends, const types::RequestContext& ctx,
                                const net::WsReceived* trigger) {
  for (const WsAction& action : actions) {
    if (co_await run_action(action, ends, ctx, trigger)) co_return true;
  }
  co_return false;
}

// True when the session ended.
runtime::Task<bool> answer(const types::WsScript& script, Ends& ends, const types::RequestContext& ctx,
                           const net::WsReceived& message) {
  for (const types::WsRule& rule : script.on_message) {
    if (accepts(rule.match, message)) co_return co_await run_actions(rule.actions, ends, ctx, &message);
  }
  if (script.echo) {
    std::ignore = co_await send_like(ends.client, message);
  } else {
    ends.forward(message);
  }
  co_return false;
}

// What a session with an upstream waits for: the client's next message (none at its end), or the end of the upstream.
// A client message holds its place in the client's backlog until it has been answered.
struct Relayed {
  bool from_client;
  std::optional<net::WsReceived> message;
  WsBacklog::Place place;
};

// The queue of a relaying session, and the sender that tells it of the upstream's end.
struct RelayInput {
  runtime::UnboundedSender<Relayed> upstream;
  runtime::UnboundedReceiver<Relayed> queue;
};

// With an upstream the client is read from the start by a task of its own, a bounded backlog ahead of the session,
// so that a client that leaves while the upstream is dialled gives the dial up. What it sends meanwhile waits.
RelayInput read_client(const std::shared_ptr<net::WebSocket>& client, std::shared_ptr<Removal> removal) {
  auto [sender, queue] = runtime::unbounded_channel<Relayed>();
  RelayInput input{sender, std::move(queue)};
  auto backlog = std::make_shared<WsBacklog>(client);
  client->start_reader([to = std::move(sender), backlog = std::move(backlog),
                        removal = std::move(removal)](std::optional<net::WsReceived> message) mutable {
    if (!message || message->kind == net::WsReceived::Kind::Close) {
      removal->give_up_dial();
      std::ignore = to.send({true, std::move(message), nullptr});
      return;
    }
    WsBacklog::Place place = backlog->enter(message->payload.size());
    std::ignore = to.send({true, std::move(message), std::move(place)});
  });
  return input;
}

// What the upstream sends goes to the client in a task of its own, read as fast as the client takes it, whatever the
// session is doing: a client that reads only while its own writes drain waits on the session to read what it sends,
// so the session must never wait on that client's reading in turn. The upstream's end goes to the session.
void relay_upstream(const std::shared_ptr<net::WebSocket>& upstream, std::shared_ptr<net::WebSocket> client,
                    runtime::UnboundedSender<Relayed> session) {
  auto [sender, queue] = runtime::unbounded_channel<Forwarded>();
  client->spawn_here(
      [](std::shared_ptr<net::WebSocket> to, runtime::UnboundedReceiver<Forwarded> from) -> runtime::Task<> {
        co_await pass_on(*to, from);
      }(client, std::move(queue)));
  auto backlog = std::make_shared<WsBacklog>(upstream);
  upstream->start_reader([to_client = std::move(sender), backlog = std::move(backlog),
                          session = std::move(session)](std::optional<net::WsReceived> message) mutable {
    if (!message || message->kind == net::WsReceived::Kind::Close) {
      std::ignore = session.send({false, std::move(message), nullptr});
      return;
    }
    WsBacklog::Place place = backlog->enter(message->payload.size());
    std::ignore = to_client.send({*std::move(message), std::move(place)});
  });
}

// Writes what the session forwards, in order, then a Close without a code once the session lets go, and ends the
// connection once the upstream's Close has come back: cut off sooner, the upstream would lose what it had not read yet
// of what it was sent. An upstream that reads only while it can write waits for the session to take what it sends, so
// the session must not wait for it in turn.
runtime::Task<> write_upstream(std::shared_ptr<net::WebSocket> upstream, runtime::UnboundedReceiver<Forwarded> queue) {
  co_await pass_on(*upstream, queue);
  std::ignore = co_await upstream->send_close(std::nullopt, {});
  co_await upstream->finish();
}

// Each direction flows in tasks of its own; the session takes the client's messages one at a time, and the upstream's
// end.
runtime::Task<> relay(const types::WsScript& script, Ends& ends, const std::shared_ptr<net::WebSocket>& client,
                      const types::RequestContext& ctx, const Removal& removal, RelayInput input) {
  if (ends.upstream) {
    relay_upstream(ends.upstream, client, std::move(input.upstream));
    auto [sender, queue] = runtime::unbounded_channel<Forwarded>();
    ends.to_upstream = std::move(sender);
    ends.upstream->spawn_here(write_upstream(ends.upstream, std::move(queue)));
  }
  for (;;) {
    std::optional<Relayed> next = co_await input.queue.receive();
    if (!next) break;
    if (!next->from_client) {
      // The session goes on with the client alone.
      ends.upstream.reset();
      ends.to_upstream.reset();
      continue;
    }
    if (removal.fired()) {
      std::ignore = co_await ends.client.send_close(1001, {});
      break;
    }
    if (!next->message || next->message->kind == net::WsReceived::Kind::Close) break;
    ends.place = std::move(next->place);
    const bool ended = co_await answer(script, ends, ctx, *next->message);
    ends.place.reset();
    if (ended) break;
  }
  if (ends.upstream) {
    // An upstream that does not read is not waited for long.
    ends.upstream->let_go();
    ends.to_upstream.reset();
  }
}

// Without an upstream the client is read directly: the removal interrupts a read that waits, and is seen between
// actions otherwise.
runtime::Task<> run_declarative(std::shared_ptr<net::WebSocket> socket, std::shared_ptr<const types::WsScript> script,
                                types::RequestContext ctx, std::shared_ptr<Removal> removal) {
  removal->attach(socket);
  Ends ends{*socket, nullptr};
  if (script->upstream) {
    RelayInput input = read_client(socket, removal);
    // An upstream that cannot be reached leaves the script without one; the client is still read the same way.
    ends.upstream = co_await removal->dial(*socket, *script->upstream);
    if (removal->fired()) {
      if (ends.upstream) ends.upstream->abort();
      std::ignore = co_await socket->send_close(1001, {});
      co_return co_await socket->finish();
    }
    if (!co_await run_actions(script->on_connect, ends, ctx, nullptr)) {
      co_await relay(*script, ends, socket, ctx, *removal, std::move(input));
    } else if (ends.upstream) {
      ends.upstream->abort();
    }
    co_return co_await socket->finish();
  }
  if (co_await run_actions(script->on_connect, ends, ctx, nullptr)) co_return co_await socket->finish();
  for (;;) {
    std::optional<net::WsReceived> message;
    if (!removal->fired()) message = co_await socket->read();
    if (removal->fired()) {
      std::ignore = co_await socket->send_close(1001, {});
      break;
    }
    if (!message || message->kind == net::WsReceived::Kind::Close) break;
    if (co_await answer(*script, ends, ctx, *message)) break;
  }
  co_await socket->finish();
}

std::optional<std::string> choose_protocol(const types::StreamingResponse& plan, const types::RequestContext& ctx) {
  const std::vector<std::string> offered = requested_protocols(ctx);
  if (const auto* script = std::get_if<std::shared_ptr<const types::WsScript>>(&plan.plan)) {
    const std::optional<std::string>& wanted = (*script)->subprotocol;
    if (wanted && net::is_header_value(*wanted) && std::ranges::find(offered, *wanted) != offered.end()) return wanted;
    return std::nullopt;
  }
  for (const std::string& protocol : offered) {
    if (net::is_header_value(protocol)) return protocol;
  }
  return std::nullopt;
}

}  // namespace

bool is_websocket_handshake(const types::HeaderMap& headers) {
  const auto upgrade = headers.last("upgrade");
  const auto version = headers.last("sec-websocket-version");
  const auto key = headers.last("sec-websocket-key");
  return lists_token(headers.last("connection"), "upgrade") && upgrade &&
         support::equals_ignore_case(support::trim(*upgrade), "websocket") && version &&
         support::trim(*version) == kWebSocketVersion && key && !support::trim(*key).empty();
}

std::vector<std::string> requested_protocols(const types::RequestContext& ctx) {
  std::vector<std::string> protocols;
  const auto found = ctx.headers.find("sec-websocket-protocol");
  if (found == ctx.headers.end()) return protocols;
  for (const std::string_view item : support::split(found->second, ",")) {
    const std::string_view trimmed = support::trim(item);
    if (!trimmed.empty()) protocols.emplace_back(trimmed);
  }
  return protocols;
}

net::Response upgrade_response(const std::shared_ptr<const types::MockDefinition>& mock, StreamRequest request,
                               const std::shared_ptr<StreamingConnections>& connections) {
  if (!mock->streaming || !mock->streaming->is_websocket()) {
    return net::text_response(500, "WebSocket mock without streaming plan");
  }
  const std::string_view key = support::trim(*request.headers.last("sec-websocket-key"));
  types::RequestContext ctx = build_ctx(*mock, std::move(request));

  net::Response response{.status = 101};
  response.headers.push_back({"upgrade", "websocket"});
  response.headers.push_back({"connection", "upgrade"});
  response.headers.push_back({"sec-websocket-accept", net::websocket_accept(key)});
  if (std::optional<std::string> protocol = choose_protocol(*mock->streaming, ctx)) {
    response.headers.push_back({"sec-websocket-protocol", *std::move(protocol)});
  }
  if (net::is_header_value(mock->id.view())) response.headers.push_back({"x-mock-id", mock->id.str()});

  if (const auto* handler = std::get_if<std::shared_ptr<const types::WsHandler>>(&mock->streaming->plan)) {
    WsHandlerSession session;
    auto guard = std::make_unique<ConnectionGuard>(connections, mock->id, session.removal_signal());
    response.upgrade = [plan = *handler, ctx = std::move(ctx), guard = std::move(guard), session = std::move(session)](
                           std::unique_ptr<net::UpgradedStream> upgraded) mutable -> runtime::Task<> {
      const std::unique_ptr<ConnectionGuard> held = std::move(guard);
      co_await session.run(net::WebSocket::accept(std::move(upgraded)), plan->handler, std::move(ctx));
    };
    return response;
  }
  const auto& script = std::get<std::shared_ptr<const types::WsScript>>(mock->streaming->plan);
  auto removal = std::make_shared<Removal>();
  auto guard = std::make_unique<ConnectionGuard>(connections, mock->id, [removal] { removal->fire(); });
  response.upgrade = [plan = script, ctx = std::move(ctx), guard = std::move(guard),
                      removal](std::unique_ptr<net::UpgradedStream> upgraded) mutable -> runtime::Task<> {
    const std::unique_ptr<ConnectionGuard> held = std::move(guard);
    co_await run_declarative(net::WebSocket::accept(std::move(upgraded)), std::move(plan), std::move(ctx),
                             std::move(removal));
  };
  return response;
}

}  // namespace tarnwhisk::streaming
