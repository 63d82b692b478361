// `services.serve(options)`: the options are read on the JavaScript thread, the service starts on the runtime.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "addon/function.h"
#include "addon/record.h"
#include "services/serve.h"

namespace tarnwhisk::addon {

struct JsServeInput {
  std::optional<PortNumber> port;
  std::optional<std::string> host;
  std::optional<std::string> mocks_dir;
  std::optional<std::string> mock_file;
  std::optional<bool> watch;
  std::optional<bool> cors;
  std::optional<bool> verbose;
  std::optional<bool> explain_unmatched;
};

template <>
struct RecordFields<JsServeInput> {
  static constexpr std::string_view name = "JsServeInput";
  static constexpr auto fields =
      std::tuple(field("port", &JsServeInput::port), field("host", &JsServeInput::host),
                 field("mocksDir", &JsServeInput::mocks_dir), field("mockFile", &JsServeInput::mock_file),
                 field("watch", &JsServeInput::watch), field("cors", &JsServeInput::cors),
                 field("verbose", &JsServeInput::verbose), field("explainUnmatched", &JsServeInput::explain_unmatched));
};

struct JsServeResult {
  std::uint32_t port = 0;
  std::string url;
};

template <>
struct RecordFields<JsServeResult> {
  static constexpr std::string_view name = "JsServeResult";
  static constexpr auto fields = std::tuple(field("port", &JsServeResult::port), field("url", &JsServeResult::url));
};

namespace {

services::ServeInput with_defaults(JsServeInput options) {
  services::ServeInput input;
  if (options.port) input.port = *options.port->port;
  if (options.host) input.host = *std::move(options.host);
  input.mocks_dir = std::move(options.mocks_dir);
  input.mock_file = std::move(options.mock_file);
  input.watch = options.watch.value_or(false);
  input.cors = options.cors.value_or(false);
  input.verbose = options.verbose.value_or(false);
  input.explain_unmatched = options.explain_unmatched.value_or(true);
  return input;
}

runtime::Task<Result<JsServeResult>> start(services::ServeInput input) {
  // The task runs on this runtime, which ends its tasks before it goes: a reference is enough, and holding it here
  // would leave its last release to one of its own workers.
  runtime::Runtime* runtime = runtime::process_runtime().get();
  if (runtime == nullptr) co_return fail("The runtime is shutting down");
  Result<services::ServeResult> started = co_await services::serve(*runtime, std::move(input));
  if (!started) co_return Failure(std::move(started).error());
  co_return JsServeResult{.port = started->port, .url = std::move(started->url)};
}

runtime::Task<Result<JsServeResult>> invalid_port(std::string given) { co_return fail("Invalid port: {}", given); }

Napi::Value serve(Napi::Env env, Napi::Value options) {
  // An empty options object takes every default.
  JsServeInput read = read_input<JsServeInput>(env, options);
  if (read.port && !read.port->port) return promise_of(env, invalid_port(std::move(read.port->given)));
  return promise_of(env, start(with_defaults(std::move(read))));
}

const Registration serve_entry = js_function<&serve>(Namespace::Services, "serve");

}  // namespace

}  // namespace tarnwhisk::addon
