// `matchRequest`: one request answered in process, without HTTP. Matching and generation run on a worker; each mock
// answered by a JavaScript resolver is offered to that resolver on the JavaScript thread, and only when it declines
// is the next mock matched, with the declined ones excluded. So a request counts, uses up and generates only the
// mocks that it actually reaches.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "addon/environment.h"
#include "addon/function.h"
#include "addon/handler_response.h"
#include "addon/promise.h"
#include "addon/record.h"
#include "addon/request_info.h"
#include "addon/resolver_call.h"
#include "addon/server.h"
#include "engine/response_generation.h"
#include "runtime/oneshot.h"

namespace tarnwhisk::addon {

// A request body: a string's UTF-8 bytes, or a copy of a `Uint8Array`.
struct RequestBody {
  std::string bytes;
};

template <>
struct Convert<RequestBody> {
  static JsResult<RequestBody> from_js(Napi::Value value) {
    if (value.IsString()) return RequestBody{value.As<Napi::String>().Utf8Value()};
    if (value.IsTypedArray() && value.As<Napi::TypedArray>().TypedArrayType() == napi_uint8_array) {
      const auto array = value.As<Napi::Uint8Array>();
      return RequestBody{std::string(reinterpret_cast<const char*>(array.Data()), array.ElementLength())};
    }
    return expected("a string or a Uint8Array", value, "InvalidArg");
  }
};

struct MatchedResponse {
  std::uint32_t status = 0;
  types::ResponseHeaders headers;
  Bytes body;
  std::string mock_id;
  std::optional<std::string> status_text;
};

template <>
struct RecordFields<MatchedResponse> {
  static constexpr std::string_view name = "MatchedResponse";
  static constexpr auto fields =
      std::tuple(field("status", &MatchedResponse::status), field("headers", &MatchedResponse::headers),
                 field("body", &MatchedResponse::body), field("mockId", &MatchedResponse::mock_id),
                 field("statusText", &MatchedResponse::status_text));
};

namespace {

struct MatchJob {
  std::string method;
  std::string url;
  std::optional<std::string> query;
  std::optional<types::ResponseHeaders> headers;
  std::optional<std::string> body;
  std::optional<std::string> request_id;
  std::vector<std::string> excluded;
  engine::MockMatcher matcher;
  std::shared_ptr<Resolvers> resolvers;
  std::shared_ptr<JsThread> js_thread;
};

// The generated response over the mock's own status and headers: a generated header replaces a configured one of
// exactly the same name, and status 0 leaves the mock's.
MatchedResponse matched_response(const types::MockDefinition& mock, const types::DynamicResponse& response) {
  MatchedResponse matched{.status = response.status != 0 ? response.status : mock.response.status,
                          .headers = mock.response.headers,
                          .mock_id = mock.id.str(),
                          .status_text = response.status_text};
  if (response.headers) {
    for (const auto& [name, value] : *response.headers) matched.headers.insert_or_assign(name, value);
  }
  const std::string& body = *response.body;
  matched.body.assign(body.begin(), body.end());
  return matched;
}

// Valid names, lowered, and values without control bytes but the tab; of two spellings of one name one survives.
types::HeaderMap header_map(const std::optional<types::ResponseHeaders>& headers) {
  types::HeaderMap map;
  if (!headers) return map;
  support::SortedMap<std::string> kept;
  for (const auto& [name, value] : *headers) {
    auto lowered = types::parse_header_name(name);
    const bool clean = std::ranges::none_of(value, [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 32 && byte != '\t') || byte == 127;
    });
    if (lowered && clean) kept.insert_or_assign(*std::move(lowered), value);
  }
  for (const auto& [name, value] : kept) map.add(name, value);
  return map;
}

bool answered_by_resolver(const types::MockDefinition& mock) {
  const auto* handler = std::get_if<types::BodySource::Handler>(&mock.response.body.source);
  return handler && handler->origin == types::HandlerOrigin::JavaScript;
}

// Offers the request to the mock's resolver on the JavaScript thread. None when that thread has gone.
runtime::Task<std::optional<ResolverOutcome>> offer(const MatchJob& job, const types::MockDefinition& mock,
                                                    std::shared_ptr<const RequestData> data) {
  auto [sending, receiver] = runtime::oneshot<ResolverOutcome>();
  auto shared_sender = std::make_shared<runtime::OneshotSender<ResolverOutcome>>(std::move(sending));
  const bool graphql = mock.matcher.graphql.has_value();
  const bool posted = job.js_thread->post([resolvers = job.resolvers, id = mock.id.str(), graphql,
                                           data = std::move(data), request_id = job.request_id,
                                           sender = shared_sender](Napi::Env env) mutable {
    const auto send = [sender](ResolverOutcome outcome) { std::move(*sender).send(std::move(outcome)); };
    const std::optional<std::shared_ptr<JsReference>> resolver = resolvers->find(id);
    if (!resolver) {
      send({.kind = ResolverOutcome::Kind::Invalid, .failure = {fmt::format("No FunctionRef for handler: {}", id)}});
      return;
    }
    Napi::Value argument;
    try {
      argument = resolver_argument(env, graphql, std::move(data), request_id);
    } catch (const Napi::Error& error) {
      if (env.IsExceptionPending()) env.GetAndClearPendingException();
      send({.kind = ResolverOutcome::Kind::Invalid, .failure = {error.Message()}});
      return;
    }
    call_resolver(env, (*resolver)->value(env).As<Napi::Function>(), argument, false, send);
  });
  shared_sender.reset();
  if (!posted) co_return std::nullopt;
  co_return co_await receiver.receive();
}

void settle_with(Settlement& settlement, MatchedResponse response) {
  settlement.settle([response = std::move(response)](Napi::Env env) -> JsResult<Napi::Value> {
    return Convert<MatchedResponse>::to_js(env, response);
  });
}

void settle_failure(Settlement& settlement, std::string message) {
  settlement.settle([message = std::move(message)](Napi::Env) -> JsResult<Napi::Value> { return js_fail(message); });
}

runtime::Task<> run_match(MatchJob job, std::shared_ptr<Settlement> settlement) {
  const auto method = types::Method::parse(job.method);
  if (!method) co_return settle_failure(*settlement, fmt::format("Invalid method: {}", method.error().text()));
  const types::HeaderMap headers = header_map(job.headers);
  const engine::MatchRequest request{
      .method = *method, .path = job.url, .query = job.query, .headers = headers, .body = job.body};
  for (;;) {
    std::optional<engine::MockMatch> found = job.matcher.find_match_excluding(request, job.excluded);
    if (!found) {
      settlement->settle([](Napi::Env env) -> JsResult<Napi::Value> { return env.Null(); });
      co_return;
    }
    const types::MockDefinition& mock = *found->mock;
    if (!answered_by_resolver(mock)) {
      auto response =
          co_await engine::generate_dynamic(mock.response, std::move(found->captures), job.method, job.url, job.query,
                                            headers, job.body, mock.vars ? &*mock.vars : nullptr);
      if (!response) {
        co_return settle_failure(*settlement,
                                 fmt::format("Response generation failed: {}", response.error().display()));
      }
      co_return settle_with(*settlement, matched_response(mock, *response));
    }
    types::RequestContext context = types::RequestContext::from_request_for_handler_selective(
        job.method, job.url, job.query, headers, job.body, true, true);
    context.captures = std::move(found->captures);
    job.excluded.push_back(mock.id.str());
    std::optional<ResolverOutcome> outcome =
        co_await offer(job, mock, std::make_shared<const RequestData>(std::move(context), job.query));
    // Without its JavaScript thread there is nobody left to answer.
    if (!outcome) co_return;
    switch (outcome->kind) {
      case ResolverOutcome::Kind::Answered:
        co_return settle_with(*settlement, matched_response(mock, to_dynamic_response(*outcome->response)));
      case ResolverOutcome::Kind::Threw:
      case ResolverOutcome::Kind::Rejected:
        settlement->settle([reason = std::move(outcome->reason)](Napi::Env env) -> JsResult<Napi::Value> {
          throw Napi::Error(env, reason->value(env));
        });
        co_return;
      case ResolverOutcome::Kind::Invalid:
      case ResolverOutcome::Kind::NoPromise:
        settlement->settle(
            [failure = std::move(outcome->failure)](Napi::Env) -> JsResult<Napi::Value> { return JsFail(failure); });
        co_return;
      case ResolverOutcome::Kind::Declined: break;
    }
    if (mock.once) {
      engine::MockRegistry registry = job.matcher.registry();
      if (registry.enable_mock(mock.id)) job.matcher.clear_cache();
    }
  }
}

Napi::Value match_request(Server& server, Napi::Env env, std::string method, std::string url,
                          std::optional<std::string> query, std::optional<types::ResponseHeaders> headers,
                          std::optional<RequestBody> body, std::optional<std::string> request_id,
                          std::optional<std::vector<std::string>> exclude) {
  auto settlement = std::make_shared<Settlement>(env, Napi::Value());
  Napi::Promise promise = settlement->promise();
  MatchJob job{.method = std::move(method),
               .url = std::move(url),
               .query = std::move(query),
               .headers = std::move(headers),
               .body = body ? std::optional<std::string>(std::move(body->bytes)) : std::nullopt,
               .request_id = std::move(request_id),
               .excluded = exclude.value_or(std::vector<std::string>{}),
               .matcher = server.matcher,
               .resolvers = server.resolvers,
               .js_thread = environment_data(env).js_thread};
  // A task the runtime refuses is dropped, and the settlement rejects as it goes.
  runtime::spawn(run_match(std::move(job), std::move(settlement)));
  return promise;
}

const Registration entry = js_method<&match_request>("matchRequest");

}  // namespace

}  // namespace tarnwhisk::addon
