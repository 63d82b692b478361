// The root function `sse`: an event-stream mock driven by a JavaScript resolver, and the `SseClientHandle` through
// which the resolver, and whatever it hands the handle to, sends events, ends the stream or fails it.

#include <napi.h>

#include "addon/environment.h"
#include "addon/function.h"
#include "addon/handler_bridge.h"
#include "addon/request_handler.h"
#include "addon/request_info.h"
#include "addon/resolver_call.h"
#include "handler/handler_mock.h"
#include "json/writer.h"
#include "runtime/oneshot.h"
#include "streaming/sse_response.h"

namespace tarnwhisk::addon {

namespace {

struct SseMessagePayload {
  std::optional<std::string> id;
  std::optional<std::string> event;
  std::optional<json::Value> data;
  std::optional<std::uint32_t> retry;
};

}  // namespace

template <>
struct RecordFields<SseMessagePayload> {
  static constexpr std::string_view name = "SseMessagePayload";
  static constexpr auto fields =
      std::tuple(field("id", &SseMessagePayload::id), field("event", &SseMessagePayload::event),
                 field("data", &SseMessagePayload::data), field("retry", &SseMessagePayload::retry));
};

namespace {

bool has_line_break(const std::optional<std::string>& text) {
  return text && text->find_first_of("\r\n") != std::string::npos;
}

// The stream of one request. Once the stream has ended, its methods do nothing.
struct SseClientHandle {
  static constexpr ClassId class_id = ClassId::SseClientHandle;

  explicit SseClientHandle(streaming::SseSink sink) : sink(std::move(sink)) {}

  void send(Napi::Env env, Napi::Value value) {
    // Unlike an options object, a payload must be given.
    or_throw(env, Convert<Napi::Object>::from_js(value));
    SseMessagePayload payload = or_throw(env, Convert<SseMessagePayload>::from_js(value));
    // A line break would end the field and let the rest pass for fields of its own.
    if (has_line_break(payload.id) || has_line_break(payload.event)) {
      throw make_error(env, {"SSE `id` and `event` must not contain line breaks"});
    }
    streaming::SseMessage message{
        .id = std::move(payload.id), .event = std::move(payload.event), .retry = payload.retry};
    if (payload.data) {
      if (const auto* text = payload.data->if_string()) {
        message.data = std::string(*text);
      } else if (!payload.data->is_null()) {
        message.data = json::to_string(*payload.data);
      }
    }
    std::ignore = sink.send({streaming::SseSinkMsg::Event{std::move(message)}});
  }
  void close() { std::ignore = sink.send({streaming::SseSinkMsg::Close{}}); }
  void error() { std::ignore = sink.send({streaming::SseSinkMsg::Error{}}); }

  streaming::SseSink sink;
};

runtime::Task<Result<void>> run_resolver(std::shared_ptr<JsThread> js_thread, std::shared_ptr<JsReference> resolver,
                                         types::RequestContext context, streaming::SseSink sink) {
  auto data = std::make_shared<const RequestData>(std::move(context));
  auto [sending, receiver] = runtime::oneshot<ResolverOutcome>();
  const bool queued = js_thread->post(
      [resolver, data = std::move(data), sink = std::move(sink),
       sender = std::make_shared<runtime::OneshotSender<ResolverOutcome>>(std::move(sending))](Napi::Env env) mutable {
        Napi::Value info;
        Napi::Value client;
        try {
          info = resolver_argument(env, false, std::move(data), std::nullopt);
          client = new_instance(env, std::make_unique<SseClientHandle>(std::move(sink)));
        } catch (const Napi::Error& error) {
          std::move(*sender).send({.kind = ResolverOutcome::Kind::Threw, .message = error.Message()});
          if (env.IsExceptionPending()) env.GetAndClearPendingException();
          return;
        }
        call_resolver(env, resolver->value(env).As<Napi::Function>(), std::initializer_list<napi_value>{info, client},
                      [sender](ResolverOutcome outcome) { std::move(*sender).send(std::move(outcome)); });
      });
  if (!queued) co_return fail("sse ThreadsafeFunction call failed: the JavaScript environment is closing");
  std::optional<ResolverOutcome> outcome = co_await receiver.receive();
  if (!outcome) co_return fail("sse ThreadsafeFunction call failed: oneshot canceled");
  switch (outcome->kind) {
    case ResolverOutcome::Kind::Threw: co_return fail("sse ThreadsafeFunction call failed: {}", outcome->message);
    case ResolverOutcome::Kind::Rejected:
    case ResolverOutcome::Kind::Unread: co_return fail("sse resolver failed: {}", outcome->message);
    case ResolverOutcome::Kind::Invalid: co_return fail("sse resolver failed: {}", outcome->failure.message);
    // A promise that never settles leaves the stream to the handle, as any settled one does.
    case ResolverOutcome::Kind::Forgotten:
    case ResolverOutcome::Kind::Declined:
    case ResolverOutcome::Kind::Answered: break;
  }
  co_return Result<void>();
}

Napi::Value sse(Napi::Env env, Napi::Value path, Napi::Value resolver, std::optional<RequestHandlerOptions> options) {
  const bool once = options && options->once.value_or(false);
  const Napi::Function function = or_throw(env, Convert<Napi::Function>::from_js(resolver));
  HandlerBridge bridge = js_to_handler_bridge(env, function, false);
  std::optional<JsRegExp> regexp = or_throw(env, as_regexp(path));
  types::MockDefinition definition;
  std::string pattern;
  if (!regexp) {
    pattern = or_throw(env, Convert<std::string>::from_js(path));
    definition = handler::http::get(pattern, std::move(bridge.handler));
  } else {
    auto compiled = compile_js_regex(*regexp);
    if (!compiled) throw make_error(env, failure_of(compiled.error()));
    definition = handler::http::get("*", std::move(bridge.handler));
    definition.matcher.url_patterns = {types::UrlPattern(types::UrlPattern::Regex{*std::move(compiled)})};
    pattern = regexp_pattern(*regexp);
  }
  std::shared_ptr<JsThread> js_thread = environment_data(env).js_thread;
  definition.streaming = types::StreamingResponse{std::make_shared<const types::SseHandler>(types::SseHandler{
      [js_thread, resolver = bridge.resolver](types::RequestContext context, streaming::SseSink sink) {
        return run_resolver(js_thread, resolver, std::move(context), std::move(sink));
      }})};
  return host_resolved(env, std::move(definition), std::move(bridge.resolver), std::move(pattern), once);
}

const Registration entries[] = {
    js_function<&sse>(Namespace::Root, "sse"),
    js_method<&SseClientHandle::close>("close"),
    js_method<&SseClientHandle::error>("error"),
    js_method<&SseClientHandle::send>("send"),
};

}  // namespace

}  // namespace tarnwhisk::addon
