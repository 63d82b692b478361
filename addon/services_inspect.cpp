// The inspection services (`list`, `show`, `validate`, `validateContent`, `testMatch`, `exportHar`) and the root
// functions of the project configuration file. Arguments are read on the JavaScript thread; a wrong one throws at
// once, and everything after that settles the promise.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addon/function.h"
#include "addon/record.h"
#include "services/config.h"
#include "services/export_har.h"
#include "services/list.h"
#include "services/test_match.h"
#include "services/validate.h"

namespace tarnwhisk::addon {

// Connects the inspection services and the configuration functions to JavaScript. Wrappers for the
// services read a record, then start a coroutine that awaits the service and reshapes its answer
// into a Js record or a JSON value; `show` is itself the coroutine and takes plain arguments. Both
// validation services share `report`, which flattens their findings into one output. The three
// configuration functions use no coroutine and do their work within the call. Inputs are moved or
// copied into the coroutine frames, so no task depends on its caller's locals.
struct JsListInput {
  std::optional<std::string> mocks_dir;
  std::optional<std::string> filter;
};

template <>
struct RecordFields<JsListInput> {
  static constexpr std::string_view name = "JsListInput";
  static constexpr auto fields =
      std::tuple(field("mocksDir", &JsListInput::mocks_dir), field("filter", &JsListInput::filter));
};

struct JsMockSummary {
  std::string id;
  std::uint32_t priority = 0;
  bool enabled = true;
  std::vector<std::string> methods;
  std::vector<std::string> url_patterns;
  std::uint32_t status = 0;
  bool has_header_matchers = false;
  bool has_delay = false;
  // Absent when the mock has no scope. `show_record` writes an explicit null for the same case.
  std::optional<std::string> scope;
};

template <>
struct RecordFields<JsMockSummary> {
  using S = JsMockSummary;
  static constexpr std::string_view name = "JsMockSummary";
  static constexpr auto fields = std::tuple(
      field("id", &S::id), field("priority", &S::priority), field("enabled", &S::enabled),
      field("methods", &S::methods), field("urlPatterns", &S::url_patterns), field("status", &S::status),
      field("hasHeaderMatchers", &S::has_header_matchers), field("hasDelay", &S::has_delay), field("scope", &S::scope));
};

struct JsListOutput {
  std::vector<JsMockSummary> mocks;
  // Equals the length of `mocks` in this output; `list_task` sets it after filling the list.
  std::uint32_t total = 0;
};

template <>
struct RecordFields<JsListOutput> {
  static constexpr std::string_view name = "JsListOutput";
  static constexpr auto fields = std::tuple(field("mocks", &JsListOutput::mocks), field("total", &JsListOutput::total));
};

struct JsValidateInput {
  std::string path;
};

template <>
struct RecordFields<JsValidateInput> {
  static constexpr std::string_view name = "JsValidateInput";
  static constexpr auto fields = std::tuple(field("path", &JsValidateInput::path));
};

// Unlike the inputs of `list` and `exportHar`, both members are plain strings, because the service
// cannot work without either.
struct JsValidateContentInput {
  std::string content;
  std::string file_format;
};

template <>
struct RecordFields<JsValidateContentInput> {
  static constexpr std::string_view name = "JsValidateContentInput";
  static constexpr auto fields = std::tuple(field("content", &JsValidateContentInput::content),
                                            field("fileFormat", &JsValidateContentInput::file_format));
};

struct JsValidationError {
  std::string message;
  std::string error_type;
  std::optional<std::string> mock_id;
  // Optional because a finding may have no line to point at.
  std::optional<std::uint32_t> line_number;
  std::optional<std::string> suggestion;
};

template <>
struct RecordFields<JsValidationError> {
  using E = JsValidationError;
  static constexpr std::string_view name = "JsValidationError";
  static constexpr auto fields =
      std::tuple(field("message", &E::message), field("errorType", &E::error_type), field("mockId", &E::mock_id),
                 field("lineNumber", &E::line_number), field("suggestion", &E::suggestion));
};

struct JsValidateOutput {
  // Starts as true, so an output without findings is valid; `report` sets it again from the error
  // count.
  bool is_valid = true;
  std::uint32_t total_errors = 0;
  std::uint32_t total_warnings = 0;
  std::vector<JsValidationError> errors;
  std::vector<JsValidationError> warnings;
};

template <>
struct RecordFields<JsValidateOutput> {
  using O = JsValidateOutput;
  static constexpr std::string_view name = "JsValidateOutput";
  static constexpr auto fields = std::tuple(field("isValid", &O::is_valid), field("totalErrors", &O::total_errors),
                                            field("totalWarnings", &O::total_warnings), field("errors", &O::errors),
                                            field("warnings", &O::warnings));
};

struct JsTestMatchInput {
  std::string method;
  std::string path;
  std::optional<std::string> query;
  // Read as raw JSON and not as a typed map; `header_pairs` checks its shape and turns it into
  // name and value pairs.
  std::optional<json::Value> headers;
  std::optional<std::string> body;
  std::optional<bool> render;
  std::optional<std::string> mocks_dir;
  std::optional<std::string> mock_file;
};

template <>
struct RecordFields<JsTestMatchInput> {
  using I = JsTestMatchInput;
  // `header_pairs` spells this name out in its own messages, so renaming the record means changing
  // both places.
  static constexpr std::string_view name = "JsTestMatchInput";
  static constexpr auto fields =
      std::tuple(field("method", &I::method), field("path", &I::path), field("query", &I::query),
                 field("headers", &I::headers), field("body", &I::body), field("render", &I::render),
                 field("mocksDir", &I::mocks_dir), field("mockFile", &I::mock_file));
};

struct JsExportInput {
  std::optional<std::string> mocks_dir;
  std::optional<std::string> filter;
};

template <>
struct RecordFields<JsExportInput> {
  static constexpr std::string_view name = "JsExportInput";
  static constexpr auto fields =
      std::tuple(field("mocksDir", &JsExportInput::mocks_dir), field("filter", &JsExportInput::filter));
};

struct JsExportResult {
  std::string content;
  std::uint32_t mocks_exported = 0;
};

template <>
struct RecordFields<JsExportResult> {
  static constexpr std::string_view name = "JsExportResult";
  static constexpr auto fields =
      std::tuple(field("content", &JsExportResult::content), field("mocksExported", &JsExportResult::mocks_exported));
};

namespace {

// Takes the summary by value, so a caller that moves it in hands over its strings and vectors
// without copying them.
JsMockSummary to_js_summary(services::MockSummary summary) {
  return {.id = std::move(summary.id),
          .priority = summary.priority,
          .enabled = summary.enabled,
          .methods = std::move(summary.methods),
          .url_patterns = std::move(summary.url_patterns),
          .status = summary.status,
          .has_header_matchers = summary.has_header_matchers,
          .has_delay = summary.has_delay,
          .scope = std::move(summary.scope)};
}

// Builds the JSON that `show` resolves to. Its keys are in snake case, such as `url_patterns`,
// where the record from `list` says `urlPatterns`; scripts depend on each spelling, so the two
// must not be merged.
json::Value show_record(const services::MockSummary& summary) {
  // Copies, because the summary is const here; the arrays are then moved into the object.
  json::Array methods(summary.methods.begin(), summary.methods.end());
  json::Array patterns(summary.url_patterns.begin(), summary.url_patterns.end());
  return json::Object{
      {"id", summary.id},
      {"priority", summary.priority},
      {"enabled", summary.enabled},
      {"methods", std::move(methods)},
      {"url_patterns", std::move(patterns)},
      {"status", summary.status},
      {"has_header_matchers", summary.has_header_matchers},
      {"has_delay", summary.has_delay},
      {"scope", summary.scope ? json::Value(*summary.scope) : json::Value(nullptr)},
  };
}

// A template because errors and warnings may be of different types; it needs only that both have
// the five members read here.
template <typename Finding>
JsValidationError to_js_finding(const Finding& finding) {
  return {.message = finding.message,
          .error_type = std::string(engine::name_of(finding.error_type)),
          .mock_id = finding.mock_id,
          .line_number = finding.line_number
                             ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*finding.line_number))
                             : std::nullopt,
          .suggestion = finding.suggestion};
}

// Merges the results of all validated inputs into one output, keeping their order. Two results,
// one with 1 error and 2 warnings and one with 1 warning, give total_errors 1, total_warnings 3
// and is_valid false.
JsValidateOutput report(const std::vector<engine::ValidationResult>& results) {
  JsValidateOutput output;
  for (const engine::ValidationResult& result : results) {
    for (const auto& error : result.errors) output.errors.push_back(to_js_finding(error));
    for (const auto& warning : result.warnings) output.warnings.push_back(to_js_finding(warning));
  }
  // Counted from the filled lists, so the totals cannot drift from what is returned.
  output.total_errors = static_cast<std::uint32_t>(output.errors.size());
  output.total_warnings = static_cast<std::uint32_t>(output.warnings.size());
  // Warnings do not count against validity: 0 errors with 3 warnings is valid, and so is an empty
  // list of results.
  output.is_valid = output.total_errors == 0;
  return output;
}

// Awaits the service and converts each summary. The record is owned by the coroutine frame, so its
// strings can be moved on to the service.
runtime::Task<Result<JsListOutput>> list_task(JsListInput input) {
  auto summaries = co_await services::list(std::move(input.mocks_dir), std::move(input.filter));
  if (!summaries) co_return Failure(std::move(summaries).error());
  JsListOutput output;
  // Iterates by non-const reference so that each summary can be moved out; the service's list is
  // spent afterwards.
  for (services::MockSummary& summary : *summaries) output.mocks.push_back(to_js_summary(std::move(summary)));
  output.total = static_cast<std::uint32_t>(output.mocks.size());
  co_return output;
}

// read_input runs before `list_task` is called, so a wrong argument throws here and no promise is
// created.
Napi::Value list(Napi::Env env, Napi::Value input) {
  return promise_of(env, list_task(read_input<JsListInput>(env, input)));
}

// Registered directly, with no wrapper, because its arguments are two plain values and not a
// record.
runtime::Task<Result<json::Value>> show(std::string id, std::optional<std::string> mocks_dir) {
  auto summary = co_await services::show(std::move(id), std::move(mocks_dir));
  if (!summary) co_return Failure(std::move(summary).error());
  // Two layers are opened here: the Result was checked above, and the optional inside it may still
  // be empty. An empty one resolves to null and is not a failure.
  co_return *summary ? show_record(**summary) : json::Value(nullptr);
}

runtime::Task<Result<JsValidateOutput>> validate_task(std::string path) {
  auto results = co_await services::validate(std::move(path));
  // The validation could not be carried out at all. Findings about the mocks themselves are not
  // failures and go through `report`.
  if (!results) co_return Failure(std::move(results).error());
  co_return report(*results);
}

Napi::Value validate(Napi::Env env, Napi::Value input) {
  return promise_of(env, validate_task(read_input<JsValidateInput>(env, input).path));
}

runtime::Task<Result<JsValidateOutput>> validate_content_task(JsValidateContentInput input) {
  // The service answers with the results themselves and not with a Result, so there is no failure
  // to unwrap. What it found is in the output, and a caller has to look at `isValid`.
  co_return report(co_await services::validate_content(std::move(input.content), std::move(input.file_format)));
}

Napi::Value validate_content(Napi::Env env, Napi::Value input) {
  return promise_of(env, validate_content_task(read_input<JsValidateContentInput>(env, input)));
}

// The header object's own string properties; any other value is refused as the record reader refuses it.
std::vector<std::pair<std::string, std::string>> header_pairs(Napi::Env env, const std::optional<json::Value>& given) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // No headers given means an empty list, not an error.
  if (!given) return pairs;
  const json::Object* object = given->if_object();
  // Covers every JSON value that is not an object, a text or an array for instance.
  if (!object) throw make_error(env, {"expected an object of strings on JsTestMatchInput.headers"});
  for (const auto& member : *object) {
    const auto value = json::as_string(member.value());
    // Names the offending header: { "x-count": 3 } is refused with a message ending in
    // `headers.x-count`. Numbers are not turned into text.
    if (!value) throw make_error(env, {fmt::format("expected a string on JsTestMatchInput.headers.{}", member.key())});
    pairs.emplace_back(member.key(), *value);
  }
  return pairs;
}

runtime::Task<Result<json::Value>> test_match_task(services::TestMatchInput input) {
  co_return co_await services::test_match(std::move(input));
}

// Turns the record into the service's input. The headers are checked here and not in the task,
// because throwing needs `env` and has to happen within the call.
Napi::Value test_match(Napi::Env env, Napi::Value value) {
  JsTestMatchInput input = read_input<JsTestMatchInput>(env, value);
  services::TestMatchInput core{.method = std::move(input.method),
                                .path = std::move(input.path),
                                .headers = header_pairs(env, input.headers),
                                .query = std::move(input.query),
                                .body = std::move(input.body),
                                .mocks_dir = std::move(input.mocks_dir),
                                .mock_file = std::move(input.mock_file),
                                .render = input.render.value_or(false)};
  return promise_of(env, test_match_task(std::move(core)));
}

// Moves the exported text into the result and reports how many mocks it covers, narrowed to 32
// bits.
runtime::Task<Result<JsExportResult>> export_task(JsExportInput input) {
  auto exported = co_await services::export_har(std::move(input.mocks_dir), std::move(input.filter));
  if (!exported) co_return Failure(std::move(exported).error());
  co_return JsExportResult{.content = std::move(exported->content),
                           .mocks_exported = static_cast<std::uint32_t>(exported->mocks_exported)};
}

Napi::Value export_har(Napi::Env env, Napi::Value input) {
  return promise_of(env, export_task(read_input<JsExportInput>(env, input)));
}

// Parses and converts in one step. TRY returns a parse failure to the caller, so to_json only sees
// a parsed configuration.
Result<json::Value> parse_config_file(const std::string& path) {
  return services::to_json(TRY(services::parse_config_file(path)));
}

// The same path for text already in memory, where the caller names the format because there is no
// file to tell it.
Result<json::Value> parse_config_string(const std::string& content, const std::string& format) {
  return services::to_json(TRY(services::parse_config_string(content, format)));
}

// Searches from the given directory, or from the current one (".") when none is given. Finding
// nothing is an ordinary outcome and gives null, so callers must test for it before they pass the
// path to `parseConfigFile`.
json::Value discover_config_file(const std::optional<std::string>& directory) {
  const auto found = services::discover_config_file(directory.value_or("."));
  return found ? json::Value(*found) : json::Value(nullptr);
}

// The first argument decides where the function appears: the six inspection functions under the
// services namespace and the three configuration functions at the root of the module.
const Registration entries[] = {
    js_function<&list>(Namespace::Services, "list"),
    js_function<&show>(Namespace::Services, "show"),
    js_function<&validate>(Namespace::Services, "validate"),
    js_function<&validate_content>(Namespace::Services, "validateContent"),
    js_function<&test_match>(Namespace::Services, "testMatch"),
    js_function<&export_har>(Namespace::Services, "exportHar"),
    js_function<&parse_config_file>(Namespace::Root, "parseConfigFile"),
    js_function<&parse_config_string>(Namespace::Root, "parseConfigString"),
    js_function<&discover_config_file>(Namespace::Root, "discoverConfigFile"),
};

}  // namespace

}  // namespace tarnwhisk::addon
