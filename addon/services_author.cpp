// The authoring services (`consolidate`, `convert`, `create`, `format`, `formatContent`). Arguments are read on the
// JavaScript thread, where a wrong one throws at once; `consolidate` and `convert` then run as one task that settles
// the promise, the others return their result directly.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addon/function.h"
#include "addon/record.h"
#include "services/consolidate.h"
#include "services/convert.h"
#include "services/create.h"
#include "services/format.h"

namespace tarnwhisk::addon {

// Exposes the authoring services to JavaScript through plain records and thin wrappers. Each
// record struct is paired with a RecordFields specialisation that maps JavaScript property names
// to members. A wrapper reads its input record, fills in defaults for absent options and hands a
// core input to the service. `consolidate` and `convert` pass that input to a coroutine and return
// its promise, so their service failures travel through the task's Result; `create` and `format`
// call the service in place and throw. The registration table at the end binds the wrappers to
// their public names.
struct JsConsolidateInput {
  std::optional<std::string> input;
  std::optional<std::string> format;
  std::optional<std::uint32_t> min_pattern;
  std::optional<bool> enable_templates;
};

// The quoted names are the JavaScript side of the contract and the member pointers the C++ side,
// so a member can be renamed freely while a changed string breaks callers. A new member also needs
// an entry here to be reachable from JavaScript.
template <>
struct RecordFields<JsConsolidateInput> {
  static constexpr std::string_view name = "JsConsolidateInput";
  static constexpr auto fields =
      std::tuple(field("input", &JsConsolidateInput::input), field("format", &JsConsolidateInput::format),
                 field("minPattern", &JsConsolidateInput::min_pattern),
                 field("enableTemplates", &JsConsolidateInput::enable_templates));
};

struct JsConsolidateResult {
  std::string content;
  std::uint32_t mocks_before = 0;
  std::uint32_t mocks_after = 0;
  // The sizes are doubles because a JavaScript number is one: whole values stay exact up to 2^53,
  // where a 32-bit field would wrap at 4 GiB.
  double input_size = 0;
  double output_size = 0;
};

template <>
struct RecordFields<JsConsolidateResult> {
  static constexpr std::string_view name = "JsConsolidateResult";
  static constexpr auto fields = std::tuple(
      field("content", &JsConsolidateResult::content), field("mocksBefore", &JsConsolidateResult::mocks_before),
      field("mocksAfter", &JsConsolidateResult::mocks_after), field("inputSize", &JsConsolidateResult::input_size),
      field("outputSize", &JsConsolidateResult::output_size));
};

// Every option is optional so that an absent one can be told from an explicit false; `convert`
// turns absence into the default.
struct JsConvertInput {
  std::optional<std::string> input;
  std::optional<std::string> format;
  std::optional<bool> exclude_preflight;
  std::optional<bool> exclude_redirects;
  std::optional<bool> strip_browser_headers;
  std::optional<bool> normalize_urls;
  std::optional<std::vector<std::string>> allowed_domains;
  std::optional<bool> exclude_static_assets;
  std::optional<bool> strip_sensitive_headers;
  std::optional<bool> strip_infrastructure_headers;
};

template <>
struct RecordFields<JsConvertInput> {
  using I = JsConvertInput;
  static constexpr std::string_view name = "JsConvertInput";
  static constexpr auto fields =
      std::tuple(field("input", &I::input), field("format", &I::format),
                 field("excludePreflight", &I::exclude_preflight), field("excludeRedirects", &I::exclude_redirects),
                 field("stripBrowserHeaders", &I::strip_browser_headers), field("normalizeUrls", &I::normalize_urls),
                 field("allowedDomains", &I::allowed_domains), field("excludeStaticAssets", &I::exclude_static_assets),
                 field("stripSensitiveHeaders", &I::strip_sensitive_headers),
                 field("stripInfrastructureHeaders", &I::strip_infrastructure_headers));
};

struct JsConvertResult {
  std::uint32_t entries_processed = 0;
  std::uint32_t mocks_count = 0;
  std::string content;
};

template <>
struct RecordFields<JsConvertResult> {
  static constexpr std::string_view name = "JsConvertResult";
  static constexpr auto fields =
      std::tuple(field("entriesProcessed", &JsConvertResult::entries_processed),
                 field("mocksCount", &JsConvertResult::mocks_count), field("content", &JsConvertResult::content));
};

struct JsFormatInput {
  std::optional<std::string> path;
  std::optional<bool> check;
};

template <>
struct RecordFields<JsFormatInput> {
  static constexpr std::string_view name = "JsFormatInput";
  static constexpr auto fields = std::tuple(field("path", &JsFormatInput::path), field("check", &JsFormatInput::check));
};

struct JsFormatFileResult {
  std::string path;
  bool changed = false;
  // Holds the failure of this one file. A failure of the whole call does not arrive here, since
  // `format` throws it.
  std::optional<std::string> error;
};

template <>
struct RecordFields<JsFormatFileResult> {
  static constexpr std::string_view name = "JsFormatFileResult";
  static constexpr auto fields =
      std::tuple(field("path", &JsFormatFileResult::path), field("changed", &JsFormatFileResult::changed),
                 field("error", &JsFormatFileResult::error));
};

struct JsFormatOutput {
  std::vector<JsFormatFileResult> files;
  std::uint32_t formatted_count = 0;
  std::uint32_t error_count = 0;
  std::uint32_t unchanged_count = 0;
};

template <>
struct RecordFields<JsFormatOutput> {
  static constexpr std::string_view name = "JsFormatOutput";
  static constexpr auto fields = std::tuple(
      field("files", &JsFormatOutput::files), field("formattedCount", &JsFormatOutput::formatted_count),
      field("errorCount", &JsFormatOutput::error_count), field("unchangedCount", &JsFormatOutput::unchanged_count));
};

struct JsCreateInput {
  std::optional<std::string> url;
  std::optional<std::string> method;
  std::optional<std::uint32_t> status;
  std::optional<std::string> body;
  // JavaScript sees this as `template`, which is a reserved word in C++ and so cannot be the
  // member's name.
  std::optional<bool> template_body;
  std::optional<std::string> id;
  std::optional<std::uint32_t> priority;
  std::optional<std::string> collection;
  std::optional<std::string> format;
  // Kept as text here and parsed in `create`, so that an unknown kind is reported with the
  // service's own error.
  std::optional<std::string> kind;
};

template <>
struct RecordFields<JsCreateInput> {
  using I = JsCreateInput;
  static constexpr std::string_view name = "JsCreateInput";
  static constexpr auto fields = std::tuple(
      field("url", &I::url), field("method", &I::method), field("status", &I::status), field("body", &I::body),
      field("template", &I::template_body), field("id", &I::id), field("priority", &I::priority),
      field("collection", &I::collection), field("format", &I::format), field("kind", &I::kind));
};

struct JsCreateResult {
  std::string mock_id;
  std::string content;
};

template <>
struct RecordFields<JsCreateResult> {
  static constexpr std::string_view name = "JsCreateResult";
  static constexpr auto fields =
      std::tuple(field("mockId", &JsCreateResult::mock_id), field("content", &JsCreateResult::content));
};

namespace {

// Takes the input by value: the coroutine frame then owns it, while a reference would dangle once
// `consolidate` has returned and its locals are gone.
runtime::Task<Result<JsConsolidateResult>> consolidate_task(services::ConsolidateInput input) {
  auto result = co_await services::consolidate(std::move(input));
  // A service failure is passed on as the task's own failure; nothing is thrown from here, and the
  // result below is read only on success.
  if (!result) co_return Failure(std::move(result).error());
  // The counts are narrowed to 32 bits to fit the record, so a count of 2^32 or more would wrap.
  co_return JsConsolidateResult{.content = std::move(result->content),
                                .mocks_before = static_cast<std::uint32_t>(result->mocks_before),
                                .mocks_after = static_cast<std::uint32_t>(result->mocks_after),
                                .input_size = static_cast<double>(result->input_size),
                                .output_size = static_cast<double>(result->output_size)};
}

// Reads the arguments before the task is made, because `env` and `value` belong to the JavaScript
// thread and must not be carried into the coroutine.
Napi::Value consolidate(Napi::Env env, Napi::Value value) {
  auto input = read_input<JsConsolidateInput>(env, value, "input");
  // The dereference relies on read_input having refused a record without `input`, the name passed
  // to it above. An input with just that property gives format "json", min_pattern 3 and
  // enable_templates true.
  services::ConsolidateInput core{.path = std::move(*input.input),
                                  .format = input.format.value_or("json"),
                                  .min_pattern = input.min_pattern.value_or(3),
                                  .enable_templates = input.enable_templates.value_or(true)};
  return promise_of(env, consolidate_task(std::move(core)));
}

// The input is owned by the coroutine frame for the same reason as in `consolidate_task`.
runtime::Task<Result<JsConvertResult>> convert_task(services::ConvertInput input) {
  auto result = co_await services::convert(std::move(input));
  if (!result) co_return Failure(std::move(result).error());
  // `mocks_count` is the size of the list of mocks, while `entries_processed` is a count reported
  // by the service; the two are separate figures and need not agree.
  co_return JsConvertResult{.entries_processed = static_cast<std::uint32_t>(result->entries_processed),
                            .mocks_count = static_cast<std::uint32_t>(result->mocks.size()),
                            .content = std::move(result->content)};
}

// Builds the core input in two steps, first the top-level members and then the nested loader
// options, and starts the task only when both are complete.
Napi::Value convert(Napi::Env env, Napi::Value value) {
  auto input = read_input<JsConvertInput>(env, value, "input");
  // The default format is "yaml" here but "json" in `consolidate`. Absent `allowedDomains` and an
  // explicit empty array both become an empty list, so the service cannot tell them apart.
  services::ConvertInput core{.path = std::move(*input.input),
                              .format = input.format.value_or("yaml"),
                              .allowed_domains = std::move(input.allowed_domains).value_or(std::vector<std::string>{})};
  // A reference into `core`, not a copy: the assignments below change the input that is sent. They
  // must all come before `core` is moved into the task.
  auto& loader = core.loader;
  // All seven loader switches default to true, so a caller opts out one by one. For example, {
  // input, normalizeUrls: false } turns off that switch and leaves the other six on.
  loader.exclude_preflight = input.exclude_preflight.value_or(true);
  loader.exclude_redirects = input.exclude_redirects.value_or(true);
  loader.strip_browser_headers = input.strip_browser_headers.value_or(true);
  loader.normalize_urls = input.normalize_urls.value_or(true);
  loader.exclude_static_assets = input.exclude_static_assets.value_or(true);
  loader.strip_sensitive_headers = input.strip_sensitive_headers.value_or(true);
  loader.strip_infrastructure_headers = input.strip_infrastructure_headers.value_or(true);
  return promise_of(env, convert_task(std::move(core)));
}

// Runs the service during the call, so the JavaScript thread waits until the files are done.
Napi::Value format(Napi::Env env, Napi::Value value) {
  auto input = read_input<JsFormatInput>(env, value, "path");
  auto output = services::format_files(*input.path, input.check.value_or(false));
  // Only a failure of the call as a whole throws. Files that failed singly stay in the output with
  // their `error` set and are included in what is returned.
  if (!output) throw make_error(env, {fmt::format("{}", output.error())});
  // The three counters come from the service and are not recounted from `files`, which is filled
  // separately below.
  JsFormatOutput js{.formatted_count = static_cast<std::uint32_t>(output->formatted_count),
                    .error_count = static_cast<std::uint32_t>(output->error_count),
                    .unchanged_count = static_cast<std::uint32_t>(output->unchanged_count)};
  for (auto& file : output->files) {
    // The strings are moved out of the service's output, so `output->files` must not be read after
    // this loop.
    js.files.push_back({.path = std::move(file.path), .changed = file.changed, .error = std::move(file.error)});
  }
  return Convert<JsFormatOutput>::to_js(env, js);
}

// Creates one mock from the input and returns its id and content directly. Both a bad `kind` and a
// service failure end as a JavaScript exception.
Napi::Value create(Napi::Env env, Napi::Value value) {
  auto input = read_input<JsCreateInput>(env, value, "url");
  // Members with a default get it here: { url } alone gives method "GET", status 200, priority
  // 100, format "yaml" and no templating. `body`, `id` and `collection` stay optional, so the
  // service still sees that they were not given.
  services::CreateInput core{.url = std::move(*input.url),
                             .method = std::move(input.method).value_or("GET"),
                             .status = input.status.value_or(200),
                             .body = std::move(input.body),
                             .template_body = input.template_body.value_or(false),
                             .id = std::move(input.id),
                             .priority = input.priority.value_or(100),
                             .collection = std::move(input.collection),
                             .format = std::move(input.format).value_or("yaml")};
  // Without `kind` the core input keeps the value it was initialised with; no default is repeated
  // here.
  if (input.kind) {
    auto kind = services::mock_kind_from(*input.kind);
    // Thrown before the service is called, so an unknown kind creates nothing.
    if (!kind) throw make_error(env, {fmt::format("{}", kind.error())});
    core.kind = *kind;
  }
  auto created = services::create(core);
  if (!created) throw make_error(env, {fmt::format("{}", created.error())});
  return Convert<JsCreateResult>::to_js(
      env, JsCreateResult{.mock_id = std::move(created->mock_id), .content = std::move(created->content)});
}

// Takes typed arguments and returns a Result, unlike the wrappers above, so converting the
// arguments and the outcome is left to js_function.
Result<std::string> format_content(const std::string& content, const std::string& format) {
  return services::format_content(content, format);
}

// Namespace-scope objects, set up when the module is loaded. The string is the name scripts call,
// and it differs from the C++ name for `formatContent`.
const Registration entries[] = {
    js_function<&consolidate>(Namespace::Services, "consolidate"),
    js_function<&convert>(Namespace::Services, "convert"),
    js_function<&create>(Namespace::Services, "create"),
    js_function<&format>(Namespace::Services, "format"),
    js_function<&format_content>(Namespace::Services, "formatContent"),
};

}  // namespace

}  // namespace tarnwhisk::addon
