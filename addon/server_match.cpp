// `matchRequest`: one request answered in process, without HTTP. Each mock answered by a JavaScript resolver is
// offered to that resolver, and only when it declines is the next mock matched, with the declined ones excluded; so a
// request counts, uses up and generates only the mocks it reaches. No resolver runs before the call has returned its
// promise. Matching, resolvers and fixed bodies stay on the JavaScript thread, where nothing has to be waited for;
// files, templates and delays are generated on a worker.

#include <optional>
#include <string>
#include <string_view>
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

// Made by one JavaScript function of literals, which costs a call where setting each property from here costs one
// call and one key a field; the headers come as names and values after the fields, and `statusText` is there only
// when set.
template <>
struct Convert<MatchedResponse> {
  static Napi::Value to_js(Napi::Env env, const MatchedResponse& response) {
    Napi::FunctionReference& make = environment_data(env).matched_response_of;
    if (make.IsEmpty()) {
      static constexpr char source[] = R"(((defineProperty) => (status, body, mockId, statusText, ...pairs) => {
  const headers = {};
  for (let index = 0; index < pairs.length; index += 2) {
    // Defined, so that a header named "__proto__" stays a header.
    if (pairs[index] === '__proto__') {
      defineProperty(headers, '__proto__', { value: pairs[index + 1], writable: true, enumerable: true, configurable: true });
    } else {
      headers[pairs[index]] = pairs[index + 1];
    }
  }
  return statusText === undefined ? { status, headers, body, mockId } : { status, headers, body, mockId, statusText };
})(Reflect.defineProperty))";
      napi_value function = nullptr;
      NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, source), &function), Napi::Value());
      make = Napi::Persistent(Napi::Function(env, function));
    }
    std::vector<napi_value> arguments{
        Convert<std::uint32_t>::to_js(env, response.status), Convert<Bytes>::to_js(env, response.body),
        Convert<std::string>::to_js(env, response.mock_id),
        response.status_text ? Convert<std::string>::to_js(env, *response.status_text) : env.Undefined()};
    arguments.reserve(arguments.size() + 2 * response.headers.size());
    for (const auto& [name, value] : response.headers) {
      arguments.push_back(Convert<std::string>::to_js(env, name));
      arguments.push_back(Convert<std::string>::to_js(env, value));
    }
    return make.Call(arguments);
  }
};

namespace {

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

// Valid names, lowered, and values without control bytes but the tab, as text that a request over HTTP could carry;
// of two spellings of one name one survives.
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
  for (const auto& [name, value] : kept) map.add_text(name, value);
  return map;
}

// The text of a thrown value once the chain has waited on a promise: its string form, or a fixed text when that is
// empty or cannot be had (a symbol, a `toString` that throws in turn, a revoked Proxy).
std::string text_of(Napi::Value thrown) {
  constexpr std::string_view no_text = "Error in Promise.then";
  napi_value text = nullptr;
  if (napi_coerce_to_string(thrown.Env(), thrown, &text) != napi_ok) {
    if (thrown.Env().IsExceptionPending()) thrown.Env().GetAndClearPendingException();
    return std::string(no_text);
  }
  std::string form = Napi::String(thrown.Env(), text).Utf8Value();
  return form.empty() ? std::string(no_text) : form;
}

bool answered_by_resolver(const types::MockDefinition& mock) {
  const auto* handler = std::get_if<types::BodySource::Handler>(&mock.response.body.source);
  return handler && handler->origin == types::HandlerOrigin::JavaScript;
}

// Fixed bytes without a delay are answered at once; anything else is generated on a worker.
std::optional<types::SharedBytes> ready_body(const types::ResponseGenerator& generator) {
  if (generator.delay) return std::nullopt;
  if (const auto* bytes = std::get_if<types::BodySource::Bytes>(&generator.body.source)) return bytes->bytes;
  if (const auto* bytes = std::get_if<types::BodySource::FileBytes>(&generator.body.source)) return bytes->bytes;
  return std::nullopt;
}

struct RequestCopy {
  std::string method;
  std::string url;
  std::optional<std::string> query;
  types::HeaderMap headers;
  std::optional<std::string> body;
};

runtime::Task<Result<MatchedResponse>> generate(engine::SharedMock mock, types::Captures captures,
                                                std::shared_ptr<const RequestCopy> request) {
  auto response = co_await engine::generate_dynamic(mock->response, std::move(captures), request->method, request->url,
                                                    request->query, request->headers, request->body,
                                                    mock->vars ? &*mock->vars : nullptr);
  if (!response) co_return fail("Response generation failed: {}", response.error().display());
  co_return matched_response(*mock, *response);
}

// One call of `matchRequest`, on the JavaScript thread from start to end: each step matches the next mock, and a
// resolver's promise resumes the chain when it settles.
class MatchChain : public std::enable_shared_from_this<MatchChain> {
 public:
  MatchChain(Napi::Env env, napi_deferred deferred, types::Method method, std::shared_ptr<const RequestCopy> request,
             std::optional<std::string> request_id, std::span<const std::string> excluded, engine::MockMatcher matcher,
             std::shared_ptr<Resolvers> resolvers)
      : env_(env),
        deferred_(deferred),
        method_(std::move(method)),
        request_(std::move(request)),
        request_id_(std::move(request_id)),
        walk_(excluded),
        matcher_(std::move(matcher)),
        resolvers_(std::move(resolvers)) {}

  // The call's own part: matching up to the first resolver, which is called once the promise has gone back.
  void start() {
    run();
    returned_ = true;
  }

 private:
  // Each step has a handle scope of its own, so that a long line of resolvers that decline at once leaves no handles
  // behind for the collector to go over at every later step.
  void run() {
    guarded([&] {
      for (bool next = true; next;) {
        Napi::HandleScope scope(env_);
        next = step();
      }
    });
  }

  // Whatever goes wrong on the way rejects the call: nothing may escape into a promise callback unseen.
  template <typename Body>
  void guarded(Body&& body) {
    try {
      body();
    } catch (const Napi::Error& error) {
      Napi::Value reason = env_.IsExceptionPending() ? env_.GetAndClearPendingException().Value() : error.Value();
      reject(reason);
    } catch (const std::exception& error) {
      reject(make_error(env_, {error.what()}).Value());
    }
  }

  struct Slot {
    bool waiting = false;
    std::optional<ResolverOutcome> outcome;
  };

  // True when the next mock is to be tried now.
  bool step() {
    const engine::MatchRequest request{.method = method_,
                                       .path = request_->url,
                                       .query = request_->query,
                                       .headers = request_->headers,
                                       .body = request_->body};
    std::optional<engine::MockMatch> found = matcher_.find_next(request, walk_);
    if (!found) return resolve(env_.Null());
    engine::SharedMock mock = std::move(found->mock);
    if (!answered_by_resolver(*mock)) {
      if (const auto body = ready_body(mock->response)) {
        return resolve(Convert<MatchedResponse>::to_js(env_, matched_response(*mock, {.body = *body})));
      }
      return resolve(promise_of<MatchedResponse>(env_, generate(mock, std::move(found->captures), request_)));
    }
    types::RequestContext context = types::RequestContext::from_request_for_handler_selective(
        request_->method, request_->url, request_->query, request_->headers, request_->body, true, true);
    context.captures = std::move(found->captures);
    claim_ = std::move(found->claim);
    if (!returned_) {
      // The promise goes back before any resolver runs, so that a resolver that forwards to `matchRequest` starts the
      // next chain on a stack of its own, however long the line of them.
      run_soon(env_, [self = shared_from_this(), mock, context = std::move(context)](Napi::Env) mutable {
        self->guarded([&] {
          if (self->offer(mock, std::move(context))) self->run();
        });
      });
      return false;
    }
    return offer(mock, std::move(context));
  }

  // Calls the resolver of `mock`; true when it declined at once and the next mock is to be tried now.
  bool offer(const engine::SharedMock& mock, types::RequestContext context) {
    const std::optional<std::shared_ptr<JsReference>> resolver = resolvers_->find(mock->id);
    if (!resolver) {
      return reject(make_error(env_, {fmt::format("No FunctionRef for handler: {}", mock->id)}).Value());
    }
    const Napi::Object argument = resolver_argument(
        env_, mock->matcher.graphql.has_value(), std::make_shared<const RequestData>(std::move(context)), request_id_);
    auto slot = std::make_shared<Slot>();
    call_resolver(env_, (*resolver)->value(env_).As<Napi::Function>(), argument,
                  [self = shared_from_this(), mock, slot](ResolverOutcome outcome) {
                    if (!slot->waiting) {
                      slot->outcome = std::move(outcome);
                    } else {
                      self->resumed_ = true;
                      self->guarded([&] {
                        if (self->decline(*mock, outcome)) self->run();
                      });
                    }
                  });
    if (!slot->outcome) {
      slot->waiting = true;
      return false;
    }
    return decline(*mock, *slot->outcome);
  }

  // Settles on anything but a fall-through, which lets a once mock answer again; true for a fall-through.
  bool decline(const types::MockDefinition& mock, const ResolverOutcome& outcome) {
    if (outcome.kind != ResolverOutcome::Kind::Declined) claim_.spend();
    switch (outcome.kind) {
      case ResolverOutcome::Kind::Answered:
        return resolve(
            Convert<MatchedResponse>::to_js(env_, matched_response(mock, to_dynamic_response(*outcome.response))));
      case ResolverOutcome::Kind::Threw:
      case ResolverOutcome::Kind::Unread:
        if (!outcome.reason) return reject(make_error(env_, {outcome.message}).Value());
        // Once the chain has waited on a promise, a throw is a failure of that promise's continuation, and rejects
        // with an Error of its own.
        if (resumed_) return reject(make_error(env_, {text_of(outcome.reason->value(env_))}).Value());
        return reject(outcome.reason->value(env_));
      case ResolverOutcome::Kind::Rejected: return reject(outcome.reason->value(env_));
      case ResolverOutcome::Kind::Invalid: return reject(make_error(env_, outcome.failure).Value());
      // A promise that never settles: neither does the call.
      case ResolverOutcome::Kind::Forgotten: return false;
      case ResolverOutcome::Kind::Declined: break;
    }
    claim_.release();
    return true;
  }

  bool resolve(Napi::Value value) {
    if (deferred_) napi_resolve_deferred(env_, std::exchange(deferred_, nullptr), value);
    return false;
  }

  bool reject(Napi::Value reason) {
    if (deferred_) napi_reject_deferred(env_, std::exchange(deferred_, nullptr), reason);
    return false;
  }

  Napi::Env env_;
  napi_deferred deferred_;
  types::Method method_;
  std::shared_ptr<const RequestCopy> request_;
  std::optional<std::string> request_id_;
  engine::MatchWalk walk_;
  engine::MockMatcher matcher_;
  std::shared_ptr<Resolvers> resolvers_;
  engine::OnceClaim claim_;  // Of the once mock whose resolver runs.
  bool returned_ = false;
  bool resumed_ = false;
};

Napi::Value match_request(Server& server, Napi::Env env, std::string method, std::string url,
                          std::optional<std::string> query, const std::optional<types::ResponseHeaders>& headers,
                          std::optional<RequestBody> body, std::optional<std::string> request_id,
                          std::optional<std::vector<std::string>> exclude) {
  napi_deferred deferred = nullptr;
  napi_value promise = nullptr;
  NAPI_THROW_IF_FAILED(env, napi_create_promise(env, &deferred, &promise), Napi::Value());
  auto parsed = types::Method::parse(method);
  if (!parsed) {
    napi_reject_deferred(env, deferred,
                         make_error(env, {fmt::format("Invalid method: {}", parsed.error().text())}).Value());
    return {env, promise};
  }
  auto request = std::make_shared<const RequestCopy>(RequestCopy{
      .method = std::move(method),
      .url = std::move(url),
      .query = std::move(query),
      .headers = header_map(headers),
      // As on the HTTP road, an empty body is none.
      .body = body && !body->bytes.empty() ? std::optional<std::string>(std::move(body->bytes)) : std::nullopt,
  });
  std::make_shared<MatchChain>(env, deferred, *std::move(parsed), std::move(request), std::move(request_id),
                               std::move(exclude).value_or(std::vector<std::string>{}), server.matcher,
                               server.resolvers)
      ->start();
  return {env, promise};
}

const Registration entry = js_method<&match_request>("matchRequest");

}  // namespace

}  // namespace tarnwhisk::addon
