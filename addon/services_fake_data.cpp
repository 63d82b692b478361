// `services.renderTemplate`, `services.fakeData` and `services.listGenerators`: synchronous, on the JavaScript thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "addon/function.h"
#include "addon/record.h"
#include "services/fake_data.h"
#include "services/template.h"

namespace tarnwhisk::addon {

// Serves template rendering, fake values and the generator catalogue, all within the calling
// JavaScript thread. The first two take one object, which `read_object_input` checks and reads
// into a record; the wrapper then adds the default count and returns the service's Result. The
// catalogue takes two optional positional arguments instead and returns the service's own records,
// which need no Js struct in between.
struct JsTemplateInput {
  std::string template_text;
  std::optional<json::Value> context;
  std::optional<std::uint32_t> count;
};

template <>
struct RecordFields<JsTemplateInput> {
  static constexpr std::string_view name = "JsTemplateInput";
  static constexpr auto fields =
      std::tuple(field("template", &JsTemplateInput::template_text), field("context", &JsTemplateInput::context),
                 field("count", &JsTemplateInput::count));
};

struct JsFakeDataInput {
  std::string generator;
  std::optional<std::uint32_t> count;
  // The bounds are doubles so that fractions such as 0.5 survive the crossing; `count`, `words`
  // and `length` are whole numbers.
  std::optional<double> min;
  std::optional<double> max;
  std::optional<std::uint32_t> words;
  std::optional<std::uint32_t> length;
};

template <>
struct RecordFields<JsFakeDataInput> {
  static constexpr std::string_view name = "JsFakeDataInput";
  static constexpr auto fields =
      std::tuple(field("generator", &JsFakeDataInput::generator), field("count", &JsFakeDataInput::count),
                 field("min", &JsFakeDataInput::min), field("max", &JsFakeDataInput::max),
                 field("words", &JsFakeDataInput::words), field("length", &JsFakeDataInput::length));
};

// Describes the service's type directly, so no copy is made into a Js struct. The name keeps the
// prefix of the other records, although no C++ type is called that.
template <>
struct RecordFields<services::GeneratorInfo> {
  static constexpr std::string_view name = "JsGeneratorInfo";
  static constexpr auto fields = std::tuple(
      field("name", &services::GeneratorInfo::name), field("category", &services::GeneratorInfo::category),
      field("description", &services::GeneratorInfo::description), field("example", &services::GeneratorInfo::example));
};

namespace {

// These inputs must be objects: a text or a number has no properties to read either.
template <typename Input>
Input read_object_input(Napi::Env env, Napi::Value value, const char* required) {
  // Tested before the record is read, so null, undefined, texts and numbers all get this one
  // message. An array counts as an object and goes on to read_input.
  if (!value.IsObject()) throw make_error(env, {"Failed to get property"});
  return read_input<Input>(env, value, required);
}

// Returns a list even for a single rendering: without `count` the service is asked for 1, and an
// explicit 0 is passed on as 0.
Result<std::vector<std::string>> render_template(Napi::Env env, Napi::Value value) {
  JsTemplateInput input = read_object_input<JsTemplateInput>(env, value, "template");
  return services::render({.template_text = std::move(input.template_text),
                           .context = std::move(input.context),
                           .count = input.count.value_or(1)});
}

Result<std::vector<std::string>> fake_data(Napi::Env env, Napi::Value value) {
  JsFakeDataInput input = read_object_input<JsFakeDataInput>(env, value, "generator");
  // `count` gets its default of 1 here, but the four options are passed on as optionals, so that
  // the generator can tell an absent bound from a bound of 0.
  return services::generate(
      {.generator = std::move(input.generator),
       .count = input.count.value_or(1),
       .options = {.min = input.min, .max = input.max, .words = input.words, .length = input.length}});
}

// Both filters are positional and may be left out; an absent one reaches the service as an empty
// optional, not as an empty text.
std::vector<services::GeneratorInfo> list_generators(const std::optional<std::string>& category,
                                                     const std::optional<std::string>& search) {
  return services::list_generators(category, search);
}

const Registration render_entry = js_function<&render_template>(Namespace::Services, "renderTemplate");
const Registration fake_data_entry = js_function<&fake_data>(Namespace::Services, "fakeData");
const Registration list_entry = js_function<&list_generators>(Namespace::Services, "listGenerators");

}  // namespace

}  // namespace tarnwhisk::addon
