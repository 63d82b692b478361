// Functions that exercise the binding layer from JavaScript, for the API tests only: they live in a module of their
// own, beside the real one.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "addon/classes.h"
#include "addon/function.h"
#include "addon/record.h"
#include "addon/request_handler.h"
#include "addon/server.h"
#include "engine/response_generation.h"
#include "graphql/execution.h"
#include "graphql/parser.h"
#include "graphql/printer.h"
#include "graphql/validation.h"
#include "json/writer.h"
#include "runtime/blocking.h"
#include "runtime/timer.h"

namespace tarnwhisk::addon {
namespace {

// With every field optional, a record can arrive with any of them absent, and the echo shows which
// ones came through.
struct ProbeRecord {
  std::optional<std::uint32_t> status;
  std::optional<std::string> status_text;
  std::optional<json::Value> body_json;
  std::optional<std::vector<std::string>> tags;
};

}  // namespace

// A specialization must stand in a namespace that encloses its template, so the unnamed namespace
// is closed before it and opened again after. The table pairs each JavaScript name with a member,
// "statusText" with `status_text`; a member left out of it would not be converted.
template <>
struct RecordFields<ProbeRecord> {
  static constexpr std::string_view name = "ProbeRecord";
  static constexpr auto fields =
      std::tuple(field("status", &ProbeRecord::status), field("statusText", &ProbeRecord::status_text),
                 field("bodyJson", &ProbeRecord::body_json), field("tags", &ProbeRecord::tags));
};

namespace {

// The body does nothing, so a difference between what goes in and what comes out is the work of
// the conversions. The other echo functions work the same way.
ProbeRecord echo_record(ProbeRecord record) { return record; }

// The JSON text of a converted value, which shows integers and floats apart ("1" and "1.0").
std::string json_text(const json::Value& value) { return json::to_string(value); }

json::Value echo_json(json::Value value) { return value; }

std::uint32_t echo_u32(std::uint32_t number) { return number; }

std::int64_t echo_i64(std::int64_t number) { return number; }

// The arguments as they arrive: absent ones as "none".
std::string describe_arguments(std::string text, const std::optional<std::string>& extra, bool flag) {
  // An absent `extra` and the text "none" print alike: ("a", absent, true) gives "a|none|true".
  return fmt::format("{}|{}|{}", text, extra.value_or("none"), flag);
}

// The message is an argument and not the format string, so braces in it are kept as text.
Result<void> fail_with(std::string message) { return fail("{}", message); }

// The parameters are taken by value because they must outlive the caller's frame: the task reads
// `value` only after the sleep.
runtime::Task<Result<json::Value>> later(std::uint32_t milliseconds, json::Value value) {
  co_await runtime::sleep_for(std::chrono::milliseconds(milliseconds));
  co_return value;
}

// Blocks a thread of the blocking pool for `milliseconds`.
runtime::Task<Result<std::uint32_t>> block_for(std::uint32_t milliseconds) {
  // Unlike `later`, which only suspends its task, this holds a pool thread for the whole time, so
  // several calls at once can fill the pool.
  co_await runtime::run_blocking(
      [milliseconds] { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); });
  co_return milliseconds;
}

// The sleep puts the failure after a suspension, so it comes out of a resumed task and not out of
// the call itself.
runtime::Task<Result<std::uint32_t>> later_fail(std::string message) {
  co_await runtime::sleep_for(std::chrono::milliseconds(1));
  co_return fail("{}", message);
}

// As `later_fail`, but the error leaves as a C++ exception, which has to be carried out of the
// coroutine rather than returned as a `Result`.
runtime::Task<Result<std::uint32_t>> later_throw() {
  co_await runtime::sleep_for(std::chrono::milliseconds(1));
  throw std::runtime_error("thrown in a task");
}

// A small native object to stand behind a JavaScript instance; `class_id` says which class it is
// wrapped as.
struct Info {
  static constexpr ClassId class_id = ClassId::RequestInfo;
  std::string label;
};

Napi::Value make_request_info(Napi::Env env, std::string label) {
  // Ownership of the `Info` passes to `new_instance` with the pointer.
  return new_instance(env, std::make_unique<Info>(Info{std::move(label)}));
}

std::string info_label(Info& info) { return info.label; }

// The `Server&` is the object the method is called on, so JavaScript passes only the name.
std::string server_greet(Server&, const std::string& name) { return "hello " + name; }

// Takes the name by value, where `server_greet` can take a reference, because it is read after the
// suspension.
runtime::Task<Result<std::string>> server_later(Server&, std::string name) {
  co_await runtime::sleep_for(std::chrono::milliseconds(1));
  co_return "later " + name;
}

// Everything is held by value, since the promise is returned before the work is done. `query` is a
// view into `url`, which lives in the coroutine's frame and so outlasts the wait.
runtime::Task<Result<json::Value>> answer_with(types::MockDefinition mock, std::string method, std::string url,
                                               std::optional<std::string> body) {
  const types::HeaderMap headers{{"host", "probe.test"}};
  const std::size_t mark = url.find('?');
  std::optional<std::string_view> query;
  // "/a?x=1" gives "x=1" and "/a?" gives an empty query, while "/a" leaves it unset. `url` itself
  // is passed on whole, query included.
  if (mark != std::string::npos) query = std::string_view(url).substr(mark + 1);
  auto response = co_await engine::generate_dynamic(mock.response, {}, method, url, query, headers, body, nullptr);
  if (!response) co_return Failure(std::move(response).error());
  json::Object answer{{"status", response->status}, {"body", *response->body}};
  json::Object& written = answer["headers"].emplace_object();
  // Absent headers give an empty object, so "headers" is there in every answer.
  for (const auto& [name, value] : response->headers.value_or(types::ResponseHeaders{})) written[name] = value;
  co_return json::Value(std::move(answer));
}

// Answers one request with a handler's mock the way the servers do, through its handler callback on a worker.
Napi::Value run_handler(Napi::Env env, Napi::Value handler, std::string method, std::string url,
                        std::optional<std::string> body) {
  JsResult<RequestHandler*> native = native_of<RequestHandler>(handler);
  // A value that is no handler, or a handler without its definition, throws at once; a failure
  // while the response is made comes through the promise instead.
  if (!native) throw make_error(env, native.error());
  if (!(*native)->definition) throw make_error(env, {"Handler already consumed"});
  // The definition is copied into the task, so the handler keeps its own and can be run again.
  return promise_of<json::Value>(
      env, answer_with(*(*native)->definition, std::move(method), std::move(url), std::move(body)));
}

// The GraphQL language library: a schema from SDL, and a request run on it over a JSON root value.
Result<json::Value> graphql_execute(const std::string& sdl, const std::string& query,
                                    std::optional<json::Value> variables,
                                    const std::optional<std::string>& operation_name, std::optional<json::Value> root) {
  const auto schema = TRY(graphql::build_schema(sdl));
  graphql::ExecutionRequest request{query, operation_name, nullptr, {}, {}};
  // The request only points at the variables, which works because `execute` is done before this
  // function returns. Variables that are not an object are ignored, and the pointer stays null.
  if (variables && variables->is_object()) request.variables = &variables->get_object();
  if (root) request.root = *std::move(root);
  // Just a schema that does not build fails the call; what `execute` returns is converted whatever
  // it holds.
  return graphql::to_json(graphql::execute(*schema, request));
}

// The messages of a request's validation errors; a syntax error throws.
Result<std::vector<std::string>> graphql_validate(const std::string& sdl, const std::string& query) {
  const auto schema = TRY(graphql::build_schema(sdl));
  const auto document = TRY(graphql::parse_request(query));
  std::vector<std::string> messages;
  // A valid request gives an empty list, not a failure.
  for (const auto& error : graphql::validate(*schema, document)) messages.push_back(error.message);
  return messages;
}

Result<std::string> graphql_print_value(const std::string& text) {
  return graphql::print_value(TRY(graphql::parse_value(text)));
}

// Functions name the namespace they go into, while the getter and methods have only the C++
// function to tell their class, through its first parameter: `Info&` or `Server&`. So "later" can
// stand here twice, as a free function and as a method.
const Registration entries[] = {
    js_function<&graphql_execute>(Namespace::Root, "graphqlExecute"),
    js_function<&graphql_validate>(Namespace::Root, "graphqlValidate"),
    js_function<&graphql_print_value>(Namespace::Root, "graphqlPrintValue"),
    js_function<&run_handler>(Namespace::Root, "runHandler"),
    js_function<&json_text>(Namespace::Root, "jsonText"),
    js_function<&echo_json>(Namespace::Root, "echoJson"),
    js_function<&echo_u32>(Namespace::Root, "echoU32"),
    js_function<&echo_i64>(Namespace::Root, "echoI64"),
    js_function<&echo_record>(Namespace::Root, "echoRecord"),
    js_function<&describe_arguments>(Namespace::Root, "describeArguments"),
    js_function<&fail_with>(Namespace::Services, "failWith"),
    js_function<&later>(Namespace::Root, "later"),
    js_function<&later_fail>(Namespace::Root, "laterFail"),
    js_function<&block_for>(Namespace::Root, "blockFor"),
    js_function<&later_throw>(Namespace::Root, "laterThrow"),
    js_function<&make_request_info>(Namespace::Root, "makeRequestInfo"),
    js_getter<&info_label>("label"),
    js_method<&server_greet>("greet"),
    js_method<&server_later>("later"),
};

}  // namespace
}  // namespace tarnwhisk::addon
