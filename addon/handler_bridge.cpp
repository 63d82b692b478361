#include "addon/handler_bridge.h"

#include <fmt/format.h>

#include "addon/environment.h"
#include "addon/request_info.h"
#include "addon/resolver_call.h"
#include "runtime/oneshot.h"

namespace tarnwhisk::addon {

namespace {

constexpr std::string_view stream_id_header = "x-tarnwhisk-stream-id";
constexpr std::string_view closing = "ThreadsafeFunction call error: the JavaScript environment is closing";

runtime::Task<Result<types::DynamicResponse>> answer(std::shared_ptr<JsThread> js_thread,
                                                     std::shared_ptr<JsReference> resolver, bool graphql,
                                                     types::RequestContext context) {
  auto data = std::make_shared<const RequestData>(std::move(context));
  std::string request_id = next_request_id();
  auto [sending, receiver] = runtime::oneshot<ResolverOutcome>();
  const bool queued = js_thread->post(
      [resolver, graphql, data = std::move(data), request_id = std::move(request_id),
       sender = std::make_shared<runtime::OneshotSender<ResolverOutcome>>(std::move(sending))](Napi::Env env) mutable {
        Napi::Value argument;
        try {
          argument = resolver_argument(env, graphql, std::move(data), std::move(request_id));
        } catch (const Napi::Error& error) {
          std::move(*sender).send({.kind = ResolverOutcome::Kind::Threw, .message = error.Message()});
          if (env.IsExceptionPending()) env.GetAndClearPendingException();
          return;
        }
        call_resolver(env, resolver->value(env).As<Napi::Function>(), argument,
                      [env, sender](ResolverOutcome outcome) mutable {
                        if (outcome.kind == ResolverOutcome::Kind::Forgotten) {
                          // The requests whose clients have gone are let go of on the way.
                          auto& unsettled = environment_data(env).unsettled;
                          std::erase_if(unsettled, [](const auto& waiting) { return waiting->is_closed(); });
                          unsettled.push_back(std::move(sender));
                        } else {
                          std::move(*sender).send(std::move(outcome));
                        }
                      });
      });
  if (!queued) co_return fail(closing);
  std::optional<ResolverOutcome> outcome = co_await receiver.receive();
  if (!outcome) co_return fail(closing);
  switch (outcome->kind) {
    case ResolverOutcome::Kind::Declined: co_return types::DynamicResponse::fallthrough();
    case ResolverOutcome::Kind::Threw: co_return fail("ThreadsafeFunction call error: {}", outcome->message);
    case ResolverOutcome::Kind::Rejected:
    case ResolverOutcome::Kind::Unread: co_return fail("JS handler error: {}", outcome->message);
    case ResolverOutcome::Kind::Invalid: co_return fail("JS handler error: {}", outcome->failure.message);
    case ResolverOutcome::Kind::Answered: break;
    // Never sent: the request waits on in `unsettled`.
    case ResolverOutcome::Kind::Forgotten: co_return fail(closing);
  }
  types::DynamicResponse response = to_dynamic_response(*outcome->response);
  if (response.headers && response.headers->contains(stream_id_header)) {
    co_return fail(
        "handler Response was routed to the interceptor stash while the standalone HTTP server was serving; run the "
        "TCP server without an active interceptor to get buffered Response bodies");
  }
  co_return response;
}

}  // namespace

HandlerBridge js_to_handler_bridge(Napi::Env env, Napi::Function resolver, bool graphql) {
  std::shared_ptr<JsReference> reference = JsReference::make(env, resolver);
  std::shared_ptr<JsThread> js_thread = environment_data(env).js_thread;
  auto handler =
      std::make_shared<const std::function<runtime::Task<Result<types::DynamicResponse>>(types::RequestContext)>>(
          [js_thread, reference, graphql](types::RequestContext context) {
            return answer(js_thread, reference, graphql, std::move(context));
          });
  return {std::move(handler), std::move(reference)};
}

}  // namespace tarnwhisk::addon
