// The authoring services (`consolidate`). Arguments are read on the JavaScript thread, where a wrong one throws at
// once; the work then runs as one task that settles the promise.

#include <cstdint>
#include <optional>
#include <string>

#include "addon/function.h"
#include "addon/record.h"
#include "services/consolidate.h"

namespace tarnwhisk::addon {

struct JsConsolidateInput {
  std::optional<std::string> input;
  std::optional<std::string> format;
  std::optional<std::uint32_t> min_pattern;
  std::optional<bool> enable_templates;
};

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

namespace {

// The input object must be there, with its `input` path; a missing path is named before any other property is read.
template <typename Input>
Input read_input_with_path(Napi::Env env, Napi::Value value) {
  if (value.IsUndefined() || value.IsNull()) throw make_error(env, {"Failed to get property"});
  if (value.ToObject().Get("input").IsUndefined()) throw make_error(env, {"Missing field `input`"});
  JsResult<Input> read = Convert<Input>::from_js(value);
  if (!read) throw make_error(env, read.error());
  return *std::move(read);
}

runtime::Task<Result<JsConsolidateResult>> consolidate_task(services::ConsolidateInput input) {
  auto result = co_await services::consolidate(std::move(input));
  if (!result) co_return Failure(std::move(result).error());
  co_return JsConsolidateResult{.content = std::move(result->content),
                                .mocks_before = static_cast<std::uint32_t>(result->mocks_before),
                                .mocks_after = static_cast<std::uint32_t>(result->mocks_after),
                                .input_size = static_cast<double>(result->input_size),
                                .output_size = static_cast<double>(result->output_size)};
}

Napi::Value consolidate(Napi::Env env, Napi::Value value) {
  auto input = read_input_with_path<JsConsolidateInput>(env, value);
  services::ConsolidateInput core{.path = std::move(*input.input),
                                  .format = input.format.value_or("json"),
                                  .min_pattern = input.min_pattern.value_or(3),
                                  .enable_templates = input.enable_templates.value_or(true)};
  return promise_of(env, consolidate_task(std::move(core)));
}

const Registration entries[] = {
    js_function<&consolidate>(Namespace::Services, "consolidate"),
};

}  // namespace

}  // namespace tarnwhisk::addon
