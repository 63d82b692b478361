// `services.fakeImage(input)` and `services.fakePdf(input)`: sample images and PDF documents as base64 text.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "addon/function.h"
#include "addon/record.h"
#include "services/fake_image.h"
#include "services/fake_pdf.h"

namespace tarnwhisk::addon {

// A JPEG quality: a whole number, negative ones as 0 and those beyond 32 bits as the largest, which the generator
// then takes as 100.
struct Saturated32 {
  // Wrapped in a type of its own so that Convert can be specialised for it; a bare std::uint32_t
  // would get the ordinary conversion that `width` and `height` use.
  std::uint32_t value = 0;
};

template <>
struct Convert<Saturated32> {
  // Clamps instead of refusing: -5 becomes 0 and 5000000000 becomes 4294967295. A value that fails
  // to convert still returns its failure through TRY.
  static JsResult<Saturated32> from_js(Napi::Value value) {
    return Saturated32{TRY(integer_from_js<std::uint32_t>(value, OutOfRange::Saturate))};
  }
};

// Every property is optional, and the reader is given no required name, so an empty object is a
// valid request for an image made wholly from defaults.
struct JsFakeImageInput {
  std::optional<std::string> image_type;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> bg_color;
  std::optional<std::string> text_color;
  std::optional<std::string> text;
  std::optional<std::string> initials;
  std::optional<std::string> start_color;
  std::optional<std::string> end_color;
  std::optional<std::string> direction;
  std::optional<std::string> image_format;
  // The one number here that saturates when out of range.
  std::optional<Saturated32> quality;
  std::optional<bool> colored;
};

template <>
struct RecordFields<JsFakeImageInput> {
  using R = JsFakeImageInput;
  static constexpr std::string_view name = "JsFakeImageInput";
  static constexpr auto fields =
      std::tuple(field("imageType", &R::image_type), field("width", &R::width), field("height", &R::height),
                 field("bgColor", &R::bg_color), field("textColor", &R::text_color), field("text", &R::text),
                 field("initials", &R::initials), field("startColor", &R::start_color),
                 field("endColor", &R::end_color), field("direction", &R::direction),
                 field("imageFormat", &R::image_format), field("quality", &R::quality), field("colored", &R::colored));
};

struct JsFakeImageResult {
  std::string base64;
  std::string mime_type;
};

template <>
struct RecordFields<JsFakeImageResult> {
  static constexpr std::string_view name = "JsFakeImageResult";
  static constexpr auto fields =
      std::tuple(field("base64", &JsFakeImageResult::base64), field("mimeType", &JsFakeImageResult::mime_type));
};

struct JsFakePdfInput {
  std::optional<std::uint32_t> pages;
  std::optional<std::string> text;
};

template <>
struct RecordFields<JsFakePdfInput> {
  static constexpr std::string_view name = "JsFakePdfInput";
  static constexpr auto fields =
      std::tuple(field("pages", &JsFakePdfInput::pages), field("text", &JsFakePdfInput::text));
};

struct JsFakePdfResult {
  std::string base64;
};

template <>
struct RecordFields<JsFakePdfResult> {
  static constexpr std::string_view name = "JsFakePdfResult";
  static constexpr auto fields = std::tuple(field("base64", &JsFakePdfResult::base64));
};

namespace {

// Lays the given properties over a default-constructed service input. It takes the record by
// value, so the moves below empty this function's own copy and leave the caller's record intact.
services::fake_image::FakeImageInput with_defaults(JsFakeImageInput in) {
  services::fake_image::FakeImageInput input;
  // Assigned only when present: the service input's own initial value is the default, and it is
  // kept in one place. The same holds for the size, direction, format and quality.
  if (in.image_type) input.image_type = *std::move(in.image_type);
  if (in.width) input.width = *in.width;
  if (in.height) input.height = *in.height;
  // These six are optional in the service input too, so absence is copied across as it is and the
  // generator decides what it means.
  input.bg_color = std::move(in.bg_color);
  input.text_color = std::move(in.text_color);
  input.text = std::move(in.text);
  input.initials = std::move(in.initials);
  input.start_color = std::move(in.start_color);
  input.end_color = std::move(in.end_color);
  if (in.direction) input.direction = *std::move(in.direction);
  if (in.image_format) input.image_format = *std::move(in.image_format);
  // Unwraps the clamped number. A quality of -5 arrives here as 0, which still counts as given and
  // so replaces the default.
  if (in.quality) input.quality = in.quality->value;
  input.colored = in.colored.value_or(false);
  return input;
}

// Generates the image during the call. A failure from the generator leaves through TRY and is
// returned as this function's Result, while a badly typed property is already refused in
// read_input.
Result<JsFakeImageResult> fake_image(Napi::Env env, Napi::Value value) {
  const JsFakeImageInput input = read_input<JsFakeImageInput>(env, value);
  services::fake_image::FakeImage image = TRY(services::fake_image::generate(with_defaults(input)));
  return JsFakeImageResult{.base64 = std::move(image.base64), .mime_type = std::move(image.mime_type)};
}

// Follows the same path as `fake_image`, with the one default applied in place.
Result<JsFakePdfResult> fake_pdf(Napi::Env env, Napi::Value value) {
  const JsFakePdfInput input = read_input<JsFakePdfInput>(env, value);
  // Only absence gives 1; an explicit 0 is passed on, and the generator answers for it.
  const std::uint32_t pages = input.pages.value_or(1);
  // `text` goes over as an optional, so a missing text stays distinct from an empty one.
  return JsFakePdfResult{.base64 = TRY(services::fake_pdf::generate(pages, input.text))};
}

const Registration fake_image_entry = js_function<&fake_image>(Namespace::Services, "fakeImage");
const Registration fake_pdf_entry = js_function<&fake_pdf>(Namespace::Services, "fakePdf");

}  // namespace

}  // namespace tarnwhisk::addon
