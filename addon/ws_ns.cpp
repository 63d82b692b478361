// The `ws` namespace: `ws.handler(url, listener)`, a WebSocket mock whose connections are driven by a JavaScript
// listener, and the two handles through which the listener acts on a connection.
//
// Each event of a connection reaches the listener as a plain object; the listener answers with a boolean, or a promise
// of one, and the connection waits for each answer before the next event.

#include <fmt/format.h>
#include <napi.h>

#include "addon/environment.h"
#include "addon/function.h"
#include "addon/request_handler.h"
#include "addon/request_info.h"
#include "addon/resolver_call.h"
#include "handler/handler_mock.h"
#include "net/ws_close_code.h"
#include "runtime/oneshot.h"
#include "streaming/ws_driver.h"
#include "support/match.h"

namespace tarnwhisk::addon {

namespace {

using streaming::WsDriverEvent;
using types::WsFrame;

JsResult<WsFrame> frame_from_js(Napi::Value value) {
  if (value.IsString()) return WsFrame{WsFrame::Text{value.As<Napi::String>().Utf8Value()}};
  JsResult<Bytes> bytes = Convert<Bytes>::from_js(value);
  if (!bytes) return JsFail(JsFailure{"WebSocket data must be a string or a Uint8Array", "InvalidArg"});
  return WsFrame{WsFrame::Binary{types::make_bytes(std::string(bytes->begin(), bytes->end()))}};
}

Napi::Value frame_to_js(Napi::Env env, const WsFrame& frame) {
  if (const auto* text = std::get_if<WsFrame::Text>(&frame.data)) return Napi::String::New(env, text->text);
  const auto& bytes = std::get<WsFrame::Binary>(frame.data).bytes;
  const std::string_view view = bytes ? std::string_view(*bytes) : std::string_view();
  return Convert<Bytes>::to_js(env, Bytes(view.begin(), view.end()));
}

// The client socket of one connection.
struct WsClientHandle {
  static constexpr ClassId class_id = ClassId::WebSocketClientHandle;

  std::string get_id() const { return id; }
  std::string get_url() const { return url; }

  void send(Napi::Env env, Napi::Value data) const {
    WsFrame frame = or_throw(env, frame_from_js(data));
    std::ignore = outbound.send({std::move(frame)});
  }

  void close(Napi::Env env, Napi::Value code, Napi::Value reason) const {
    streaming::WsClose message;
    if (!code.IsUndefined() && !code.IsNull()) {
      const std::uint32_t number = or_throw(env, Convert<std::uint32_t>::from_js(code));
      if (number > 0xffff) throw make_error(env, {"Failed to convert u32 to u16"});
      message.code = static_cast<std::uint16_t>(number);
    }
    if (!reason.IsUndefined() && !reason.IsNull())
      message.reason = or_throw(env, Convert<std::string>::from_js(reason));
    if (message.code && (*message.code < 1000 || *message.code > 4999 || net::is_reserved_close_code(*message.code))) {
      throw make_error(env, {fmt::format("Invalid WebSocket close code: {}", *message.code), "InvalidArg"});
    }
    std::ignore = outbound.send({std::move(message)});
  }

  std::string id;
  std::string url;
  streaming::WsOutboundSender outbound;
};

// The real server behind the mock, reached through the connection's driver.
struct WsServerHandle {
  static constexpr ClassId class_id = ClassId::WebSocketServerHandle;

  void connect(Napi::Env env) const {
    if (!can_connect) {
      throw make_error(env,
                       {"ws server.connect() needs an absolute link URL (ws://host/path) to know the real server"});
    }
    std::ignore = commands.send({streaming::WsUpstreamCmd::Connect{}});
  }
  void send(Napi::Env env, Napi::Value data) const {
    WsFrame frame = or_throw(env, frame_from_js(data));
    std::ignore = commands.send({streaming::WsUpstreamCmd::Send{std::move(frame)}});
  }
  void close() const { std::ignore = commands.send({streaming::WsUpstreamCmd::Close{}}); }

  streaming::WsCommandSender commands;
  bool can_connect = false;
};

struct Listener {
  std::shared_ptr<JsThread> js_thread;
  std::shared_ptr<JsReference> function;
  std::optional<std::string> link_url;
};

// The event object of `event`; on the JavaScript thread.
Napi::Object event_object(Napi::Env env, const std::string& id, const Listener& listener, WsDriverEvent event) {
  Napi::Object object = Napi::Object::New(env);
  const auto put = [&](const char* key, Napi::Value value) { object.Set(key, value); };
  const auto head = [&](const char* type) {
    put("type", Napi::String::New(env, type));
    put("connectionId", Napi::String::New(env, id));
  };
  support::match(
      std::move(event.event),
      [&](WsDriverEvent::Connection&& connection) {
        streaming::WsConnectionSeed& seed = *connection.seed;
        const auto host = seed.ctx.headers.find("host");
        const std::string url = fmt::format(
            "ws://{}{}", host != seed.ctx.headers.end() ? std::string_view(host->second) : "localhost", seed.ctx.uri);
        head("connection");
        put("url", Napi::String::New(env, url));
        put("params", Convert<PathParams>::to_js(env, {types::path_params(seed.ctx.captures)}));
        put("protocols", Convert<std::vector<std::string>>::to_js(env, seed.protocols));
        put("client", new_instance(env, std::make_unique<WsClientHandle>(
                                            WsClientHandle{.id = id, .url = url, .outbound = std::move(seed.client)})));
        put("server", new_instance(env, std::make_unique<WsServerHandle>(WsServerHandle{
                                            .commands = seed.server, .can_connect = listener.link_url.has_value()})));
      },
      [&](WsDriverEvent::ClientMessage&& message) {
        head("message");
        put("data", frame_to_js(env, message.frame));
      },
      [&](WsDriverEvent::ClientClose&& close) {
        head("close");
        put("code", Napi::Number::New(env, close.close.code.value_or(1000)));
        put("reason", Napi::String::New(env, close.close.reason.value_or(std::string())));
      },
      [&](WsDriverEvent::ServerOpen&&) { head("server-open"); },
      [&](WsDriverEvent::ServerMessage&& message) {
        head("server-message");
        put("data", frame_to_js(env, message.frame));
      },
      [&](WsDriverEvent::ServerError&& error) {
        head("server-error");
        put("message", Napi::String::New(env, error.message));
      },
      [&](WsDriverEvent::ServerClose&&) { head("server-close"); });
  return object;
}

// What a listener's call came to: its boolean, returned or through a promise, or the failure of the dispatch.
Result<bool> listener_answer(const CallOutcome& outcome) {
  switch (outcome.kind) {
    case CallOutcome::Kind::Threw:
      return fail("ws dispatch ThreadsafeFunction call failed: {}", js_error_message(outcome.value));
    case CallOutcome::Kind::Rejected: return fail("ws dispatch callback failed: {}", js_error_message(outcome.value));
    case CallOutcome::Kind::Forgotten: return fail("ws dispatch callback failed: oneshot canceled");
    case CallOutcome::Kind::Returned:
    case CallOutcome::Kind::Fulfilled: break;
  }
  if (!outcome.value.IsBoolean()) {
    return fail(
        "ws dispatch callback failed: a listener answers true when it handled the event, false to let it pass, or a "
        "promise of one of these; it answered {}",
        describe(outcome.value));
  }
  return outcome.value.As<Napi::Boolean>().Value();
}

runtime::Task<Result<bool>> dispatch(std::shared_ptr<const Listener> listener, std::string id, WsDriverEvent event) {
  auto [sending, receiver] = runtime::oneshot<Result<bool>>();
  auto sender = std::make_shared<runtime::OneshotSender<Result<bool>>>(std::move(sending));
  const bool queued =
      listener->js_thread->post([listener, id, sender, event = std::move(event)](Napi::Env env) mutable {
        Napi::Object object;
        try {
          object = event_object(env, id, *listener, std::move(event));
        } catch (const Napi::Error&) {
          // The host raises the failure; the dropped sender fails the dispatch.
          return;
        }
        call_for_promise(
            env, listener->function->value(env).As<Napi::Function>(), std::initializer_list<napi_value>{object},
            [sender](Napi::Env, CallOutcome outcome) { std::move(*sender).send(listener_answer(outcome)); });
      });
  if (!queued) co_return fail("ws dispatch ThreadsafeFunction call failed: the JavaScript environment is closing");
  std::optional<Result<bool>> answer = co_await receiver.receive();
  if (!answer) co_return fail("ws dispatch ThreadsafeFunction call failed: oneshot canceled");
  co_return *std::move(answer);
}

streaming::WsDispatchFn build_dispatch(std::string id, std::shared_ptr<const Listener> listener) {
  return [listener = std::move(listener), id = std::move(id)](WsDriverEvent event) {
    return dispatch(listener, id, std::move(event));
  };
}

runtime::Task<Result<void>> drive(std::shared_ptr<const Listener> listener, streaming::WsConnection connection) {
  std::string id = streaming::next_ws_connection_id();
  streaming::WsDispatchFn dispatcher = build_dispatch(std::move(id), listener);
  co_return co_await streaming::drive_ws_connection(std::move(connection), listener->link_url, std::move(dispatcher));
}

// Only a leading scheme is rewritten, so that a URL in the query stays as it is.
std::string builder_url(std::string_view url) {
  if (url.starts_with("ws://")) return "http://" + std::string(url.substr(5));
  if (url.starts_with("wss://")) return "https://" + std::string(url.substr(6));
  return std::string(url);
}

Napi::Value handler(Napi::Env env, Napi::Value url, Napi::Value listener_value) {
  const Napi::Function function = or_throw(env, Convert<Napi::Function>::from_js(listener_value));
  auto listener = std::make_shared<Listener>(
      Listener{.js_thread = environment_data(env).js_thread, .function = JsReference::make(env, function)});
  const types::HandlerFn placeholder = std::make_shared<const types::HandlerFn::element_type>(
      [](types::RequestContext) -> runtime::Task<Result<types::DynamicResponse>> {
        co_return fail("ws mock invoked as plain HTTP");
      });
  types::MockDefinition definition;
  std::string pattern;
  if (std::optional<JsRegExp> regexp = or_throw(env, as_regexp(url))) {
    auto compiled = compile_js_regex(*regexp);
    if (!compiled) throw make_error(env, failure_of(compiled.error()));
    definition = handler::build_handler_mock(types::Method::get(), "*", placeholder, "GET");
    definition.matcher.url_patterns = {types::UrlPattern(types::UrlPattern::HrefRegex{*std::move(compiled)})};
    pattern = regexp_pattern(*regexp);
  } else {
    pattern = or_throw(env, Convert<std::string>::from_js(url));
    if (pattern.starts_with("ws://") || pattern.starts_with("wss://")) listener->link_url = pattern;
    definition = handler::build_handler_mock(types::Method::get(), builder_url(pattern), placeholder, "GET");
  }
  definition.response = types::ResponseGenerator::create(
      426, types::BodySource{types::BodySource::Bytes{types::make_bytes("WebSocket upgrade required")}});
  auto upgrade = types::HeaderMatcher::regex("upgrade", "(?i)^websocket$");
  if (!upgrade) throw make_error(env, failure_of(upgrade.error()));
  definition.matcher.headers.push_back(*std::move(upgrade));
  definition.streaming = types::StreamingResponse{std::make_shared<const types::WsHandler>(
      types::WsHandler{[listener = std::shared_ptr<const Listener>(std::move(listener))](
                           streaming::WsConnection connection) { return drive(listener, std::move(connection)); }})};
  return host_resolved(env, std::move(definition), nullptr, std::move(pattern), false);
}

const Registration entries[] = {
    js_function<&handler>(Namespace::Ws, "handler"), js_method<&WsClientHandle::close>("close"),
    js_getter<&WsClientHandle::get_id>("id"),        js_method<&WsClientHandle::send>("send"),
    js_getter<&WsClientHandle::get_url>("url"),      js_method<&WsServerHandle::close>("close"),
    js_method<&WsServerHandle::connect>("connect"),  js_method<&WsServerHandle::send>("send"),
};

}  // namespace

}  // namespace tarnwhisk::addon
