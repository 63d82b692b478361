/*
 * Turns the bound operations of a REST binding into mocks and answers the requests that reach
 * them. `bind_rest` copies the serve mock for an operation and gives the copy a pattern from
 * `operation_pattern` and a handler that runs `answer_task`. That task calls `mount`, on the
 * worker or on the compute pool, and `mount` wraps `protocol_answer`, which runs replay,
 * precondition, plan and tagging in that order. Parameter names pass through the regex in an
 * encoded form, so `group_name` and `restore_names` have to stay inverses. Requests share the
 * operation's stored replays and the binding's mutex.
 */
#include "schemas/emit/rest.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/world/world.h"
#include "json/reader.h"
#include "runtime/compute.h"
#include "schemas/bind/rest/protocol.h"
#include "support/ascii.h"
#include "support/regex.h"
#include "support/text.h"

namespace tarnwhisk::schemas::emit::rest {
namespace {

using bind::RootPlan;
using bind::rest::BoundOperation;
namespace protocol = bind::rest;

// Parameter names that are not regex group names travel under a hexadecimal name of their own.
constexpr std::string_view kEncodedName = "__ph";

// Names starting with "__" are refused to keep the prefix of encoded names free: a document name
// such as "__phone" is itself encoded, so `restore_names` cannot mistake it for hex. The empty
// test comes first because `front()` needs a character.
bool is_group_name(std::string_view name) {
  if (name.empty() || support::is_ascii_digit(name.front()) || name.starts_with("__")) return false;
  return std::ranges::all_of(name, [](char c) { return support::is_ascii_alnum(c) || c == '_'; });
}

// "user-id" holds a '-', so it becomes "__ph757365722d6964", two hex digits a byte. The loop reads
// `unsigned char` so that a byte above 127 is not formatted as a negative number.
std::string group_name(std::string_view name) {
  if (is_group_name(name)) return std::string(name);
  std::string encoded(kEncodedName);
  for (const unsigned char c : name) encoded += fmt::format("{:02x}", c);
  return encoded;
}

// The captures under the document's parameter names.
void restore_names(types::Captures& captures) {
  // Decoded entries wait in a list of their own: inserted into `captures` inside the loop, they
  // could land ahead of the iterator and be decoded a second time.
  std::vector<std::pair<std::string, std::string>> renamed;
  for (auto it = captures.begin(); it != captures.end();) {
    const std::string_view name = it->first;
    if (!name.starts_with(kEncodedName)) {
      ++it;
      continue;
    }
    std::string original;
    const std::string_view hex = name.substr(kEncodedName.size());
    // `hex` is a view of the map's key, so it is read to its end before `erase` frees that key.
    // "7573" gives 0x75 and 0x73, "us".
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
      original += static_cast<char>(support::hex_digit_value(hex[at]).value_or(0) * 16 +
                                    support::hex_digit_value(hex[at + 1]).value_or(0));
    }
    renamed.emplace_back(std::move(original), std::move(it->second));
    it = captures.erase(it);
  }
  for (auto& [name, text] : renamed) captures.insert_or_assign(std::move(name), std::move(text));
}

// The text that operation paths are appended to. No URL gives an empty base, so operations sit at
// their own paths; a trailing slash is dropped, so that "/api/" and "/folders" join as
// "/api/folders". A prefix pattern lends just its text, as the mounted patterns match whole paths.
Result<std::string> base_url(const types::MockDefinition& serve_mock) {
  const auto& patterns = serve_mock.matcher.url_patterns;
  if (patterns.empty()) return std::string();
  if (patterns.size() > 1) {
    return fail("mock `{}`: `serve: rest` mounts one base URL, and this one names {}", serve_mock.id, patterns.size());
  }
  std::string_view text;
  if (const auto* exact = patterns.front().as<types::UrlPattern::Exact>()) {
    text = exact->text;
  } else if (const auto* prefix = patterns.front().as<types::UrlPattern::Prefix>()) {
    text = prefix->text;
  } else {
    return fail(
        "mock `{}`: `serve: rest` needs a plain base URL to mount operations under — a regex or glob `match.url` "
        "has no path to append `/folders/{{id}}` to",
        serve_mock.id);
  }
  return std::string(support::trim_end(text, "/"));
}

bool is_get(const types::Method& method) { return method.standard() == types::Method::Standard::Get; }
bool is_head(const types::Method& method) { return method.standard() == types::Method::Standard::Head; }

// The precondition of a write or delete that names a tag: none when it holds or does not apply.
std::optional<types::DynamicResponse> precondition(const BoundOperation& operation,
                                                   const types::RequestContext& request) {
  const std::string_view expected = protocol::header_value(request, "if-match");
  if (expected.empty()) return std::nullopt;
  std::string_view entity;
  std::string_view key_param;
  if (const auto* write = std::get_if<RootPlan::Write>(&operation.plan.form)) {
    entity = write->entity;
    key_param = write->key_param;
  } else if (const auto* remove = std::get_if<RootPlan::Delete>(&operation.plan.form)) {
    entity = remove->entity;
    key_param = remove->key_param;
  } else {
    return std::nullopt;
  }
  const auto store = operation.world->store();
  const auto key = operation.addressed_key(store->graph(), entity, key_param, request);
  // Without a key or a stored record there is no representation to compare, so the request goes on
  // and the plan decides the answer.
  if (!key) return std::nullopt;
  const auto record = store->get(entity, *key);
  if (!record) return std::nullopt;
  // `tag` derives the tags it hands out from the parsed answer body, so this value has to equal
  // the body a client was shown. A change to how answers are wrapped or expanded must reach both.
  const std::string tag = protocol::etag_of(operation.wrap_payload(operation.expand_with(*store, entity, *record, 0)));
  if (protocol::matches_tag(expected, tag)) return std::nullopt;
  return operation.failure(412, "the representation has moved on since the tag you named");
}

// Adds the entity tag of the answer's body, or replaces a read's answer by a 304 when the client
// already holds that tag. It works on the finished answer, so it runs after the body of a 204 is
// emptied; a 4xx or a body that does not parse as JSON gets no tag.
void tag(const BoundOperation& operation, const types::RequestContext& request, types::DynamicResponse& answer) {
  const std::uint16_t status = answer.status != 0 ? answer.status : operation.status;
  if (status >= 400 && status <= 499) return;
  auto value = json::parse(answer.body ? *answer.body : std::string_view());
  if (!value) return;
  std::string etag = protocol::etag_of(*value);
  if (is_get(operation.method) || is_head(operation.method)) {
    const std::string_view none_match = protocol::header_value(request, "if-none-match");
    if (!none_match.empty() && protocol::matches_tag(none_match, etag)) {
      answer = types::DynamicResponse{.status = 304, .headers = types::ResponseHeaders{{"etag", std::move(etag)}}};
      return;
    }
  }
  if (!answer.headers) answer.headers.emplace();
  answer.headers->insert_or_assign("etag", std::move(etag));
}

types::DynamicResponse protocol_answer(const BoundOperation& operation, types::RequestContext request) {
  // Done first, since the precondition and the plan look parameters up by the document's names,
  // not by group names.
  restore_names(request.captures);
  const bool unsafe = !is_get(operation.method);
  // Overlapping requests must not both create under one key or both pass one tag.
  std::unique_lock<std::mutex> guard;
  // Held until the return, so that replay lookup, precondition, write and storing of the replay
  // are one step for the whole binding. A GET never takes it.
  if (unsafe && (operation.idempotency || operation.conditional)) guard = std::unique_lock(operation.binding->guard);

  const std::string_view idempotency_key =
      unsafe && operation.idempotency ? protocol::header_value(request, "idempotency-key") : std::string_view();
  // Replay comes before the precondition: a write that succeeded may have changed the record's
  // tag, so a retry with the same "if-match" would get 412 instead of its first answer.
  if (!idempotency_key.empty()) {
    if (const auto* stored = support::lookup(operation.replays, idempotency_key)) {
      return types::DynamicResponse{.status = stored->status,
                                    .headers = types::ResponseHeaders{{"idempotent-replay", "true"}},
                                    .body = stored->body};
    }
  }
  if (operation.conditional && unsafe && !is_head(operation.method)) {
    if (auto refused = precondition(operation, request)) return *std::move(refused);
  }

  types::DynamicResponse answer = operation.answer_plan(request);
  // A status of 0 stands for the operation's own: with 0 in the answer and 201 on the operation,
  // the tests below see 201.
  const std::uint16_t status = answer.status != 0 ? answer.status : operation.status;
  // These statuses carry no body, whatever the document declares.
  if (status == 204 || status == 304) answer.body = types::make_bytes({});
  if (operation.conditional) tag(operation, request, answer);
  // `status` was read before `tag` ran. A HEAD that `tag` turned from 200 into 304 still has
  // `status` 200 here, so `answer.status` is tested too, or the 304 would be stored as a 200.
  // Failures are not stored, so a retry under the same key runs the plan again.
  if (!idempotency_key.empty() && status >= 200 && status <= 299 && answer.status != 304) {
    operation.replays.insert_or_assign(std::string(idempotency_key), bind::rest::Replay{status, answer.body});
  }
  return answer;
}

using HandlerCall = std::function<runtime::Task<Result<types::DynamicResponse>>(types::RequestContext)>;

// Whether answering may take long: a list may be sorted or filtered over every record of its type, and a delete may
// look through every record that can link to the deleted one, and cascade to those that do.
bool may_run_long(const BoundOperation& operation) {
  if (std::holds_alternative<RootPlan::List>(operation.plan.form)) return true;
  const auto* remove = std::get_if<RootPlan::Delete>(&operation.plan.form);
  return remove && core::world::may_have_dependents(operation.world->store()->graph(), remove->entity);
}

// The task owns the operation, so that the answer never outlives what it reads. An answer that may take long among
// many records is made on the compute pool while the worker answers its other connections; a single record is
// quicker to read or write than to hand over.
runtime::Task<Result<types::DynamicResponse>> answer_task(bind::rest::SharedOperation operation,
                                                          types::RequestContext request) {
  if (!may_run_long(*operation)) co_return mount(*operation, std::move(request));
  // A list whose client has left by its turn is never read; a delete is made once its request has come.
  const bool reads = std::holds_alternative<RootPlan::List>(operation->plan.form);
  // Copied before `request` is moved into the closure, which is `mutable` so that it can move the
  // request on into `mount`.
  std::function<bool()> client_left = reads ? request.client_left : std::function<bool()>();
  co_return co_await runtime::run_compute_for(
      std::move(client_left),
      [operation = std::move(operation), request = std::move(request)]() mutable -> Result<types::DynamicResponse> {
        return mount(*operation, std::move(request));
      });
}

}  // namespace

// Base and path are scanned as one text, so a "{name}" in the base captures too. Base "/api" and
// path "/users/{user-id}" give "^", the escaped "/api/users/", "(?P<__ph757365722d6964>[^/]+)" and
// "$"; a parameter needs at least one character and stops at a slash.
Result<types::UrlPattern> operation_pattern(std::string_view base, std::string_view path) {
  const std::string text = fmt::format("{}{}", base, path);
  if (!text.contains('{')) return types::UrlPattern::exact(text);
  std::string expression = "^";
  support::StringSet names;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find('{', at);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('}', open);
    // No complete "{name}" is left, so the tail, an unclosed "{" included, is literal text.
    if (close == std::string::npos) {
      expression += support::regex_escape(std::string_view(text).substr(at));
      break;
    }
    expression += support::regex_escape(std::string_view(text).substr(at, open - at));
    // A name written twice captures once, at its first place.
    const std::string name = group_name(std::string_view(text).substr(open + 1, close - open - 1));
    // The repeat is not compared with the first: "/a/{id}/b/{id}" takes "/a/1/b/2" and captures
    // "1".
    expression += names.insert(name).second ? fmt::format("(?P<{}>[^/]+)", name) : std::string("[^/]+");
    at = close + 1;
  }
  expression += "$";
  auto compiled = support::Regex::compile(expression);
  if (!compiled) return Failure(std::move(compiled).error());
  return types::UrlPattern(types::UrlPattern::Regex{*std::move(compiled), true});
}

// The caller must not hold `binding->guard`: `protocol_answer` may lock it, and one thread cannot
// lock a `std::mutex` twice.
types::DynamicResponse mount(const BoundOperation& operation, types::RequestContext request) {
  types::DynamicResponse answer = protocol_answer(operation, std::move(request));
  // One content type: the answer's own where it names one, as a problem document does, else the operation's.
  if (!answer.headers) answer.headers.emplace();
  answer.headers->try_emplace("content-type", operation.content_type);
  return answer;
}

Result<std::vector<types::MockDefinition>> bind_rest(const types::MockDefinition& serve_mock,
                                                     const std::vector<bind::rest::SharedOperation>& operations) {
  const std::string base = TRY(base_url(serve_mock));
  std::vector<types::MockDefinition> definitions;
  definitions.reserve(operations.size());
  support::StringSet ids;
  for (const bind::rest::SharedOperation& operation : operations) {
    auto pattern = operation_pattern(base, operation->path);
    if (!pattern) {
      return fail("mock `{}`: could not mount `{} {}{}`: {}", serve_mock.id, operation->method.name(), base,
                  operation->path, pattern.error().display());
    }
    std::string id = fmt::format("{}#{}", serve_mock.id, operation->operation_id);
    // One operation id under two methods would give one mock, and the other operation would vanish.
    if (!ids.insert(id).second) {
      id = fmt::format("{}#{}", id, operation->method.name());
      ids.insert(id);
    }
    // A full copy, so whatever is not overwritten below carries over from the serve mock.
    types::MockDefinition definition = serve_mock;
    definition.id = types::SharedText(id);
    definition.matcher.methods = {operation->method};
    definition.matcher.url_patterns = {*std::move(pattern)};
    // Headers are asked for where a viewer plan or a protocol step reads them ("if-match",
    // "if-none-match", "idempotency-key"). A new step that reads a header has to be counted here.
    const bool needs_headers = std::holds_alternative<RootPlan::Viewer>(operation->plan.form) ||
                               operation->conditional || operation->idempotency;
    // The closure keeps a share of the operation, and `answer_task` takes a further one for each
    // request, so an answer under way does not depend on the mock staying in place.
    auto handler = std::make_shared<const HandlerCall>(
        [operation](types::RequestContext request) { return answer_task(operation, std::move(request)); });
    // A status that is no three-digit code, such as 0, falls back to 200.
    types::ResponseGenerator response = types::ResponseGenerator::create(
        operation->status >= 100 && operation->status <= 999 ? operation->status : 200,
        types::BodySource{types::BodySource::Handler{.handler = std::move(handler),
                                                     .needs_headers = needs_headers,
                                                     .needs_body = true,
                                                     .origin = types::HandlerOrigin::Schema}});
    response.delay = serve_mock.response.delay;
    definition.response = std::move(response);
    definitions.push_back(std::move(definition));
  }
  return definitions;
}

}  // namespace tarnwhisk::schemas::emit::rest
