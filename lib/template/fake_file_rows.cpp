// The rows of the fake-data table that make files: PDF documents, solid PNG and JPEG images, drawn sample images and
// their data URIs. Each answers base64 text (a data URI wraps it); an image the encoder refuses is the empty text,
// and a size beyond the limits fails the render.

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "fake_data/arguments.h"
#include "fake_data/document/generator.h"
#include "fake_data/image/procedural.h"
#include "fake_data/image/raster.h"
#include "template/document_options.h"
#include "template/fake_functions.h"

namespace tarnwhisk::templates {
namespace {

using fake_data::as_template_error;
using fake_data::FakeArgs;
namespace image = fake_data::image;

// A size that was given, or none, so that the generator applies its own default. A reading's fallback shows through
// only when nothing usable was given.
std::optional<std::uint32_t> size(const FakeArgs& args, std::string_view name) {
  const std::uint32_t value = args.count32(name, 0);
  // width=0 reads 0 under both fallbacks and is passed on as 0; an absent width reads 0 and then 1
  // and becomes none. A plain reading with fallback 0 could not tell the two apart.
  if (value == 0 && args.count32(name, 1) == 1) return std::nullopt;
  return value;
}

// The same double reading for a fraction. Zero is exact in floating point, so comparing with == is
// sound here.
std::optional<float> real32(const FakeArgs& args, std::string_view name) {
  const float value = args.real32(name, 0);
  if (value == 0 && args.real32(name, 1) == 1) return std::nullopt;
  return value;
}

std::uint32_t clamped(const FakeArgs& args, std::string_view name, std::uint32_t low, std::uint32_t high,
                      std::uint32_t fallback) {
  // With the bounds 1 and 8 and the fallback 4, a given 20 becomes 8, a given 0 becomes 1 and an
  // absent value gives 4. low must not exceed high, or std::clamp is undefined; the fallback is
  // clamped as well.
  return std::clamp(args.count32(name, fallback), low, high);
}

// Holds the lower end only: with a minimum of 16 and a fallback of 640, a given 3 becomes 16, an
// absent value gives 640 and 5000 passes unchanged.
std::uint32_t at_least(const FakeArgs& args, std::string_view name, std::uint32_t low, std::uint32_t fallback) {
  return std::max(args.count32(name, fallback), low);
}

// The common exit of the image rows and the plain PDF rows: the generator's error is reworded as a
// template error, and base64 becomes a JSON string behind its prefix, if there is one.
Result<json::Value> answer(Result<std::string> base64, std::string_view prefix = {}) {
  if (!base64) return Failure(as_template_error(base64.error()));
  if (prefix.empty()) return json::Value(*base64);
  return json::Value(fmt::format("{}{}", prefix, *base64));
}

// These are namespace constants because the row templates take the address of a prefix as their
// argument, which needs an object with static storage.
constexpr std::string_view kPdfUri = "data:application/pdf;base64,";
constexpr std::string_view kPngUri = "data:image/png;base64,";
constexpr std::string_view kJpegUri = "data:image/jpeg;base64,";

// Each prefix makes a separate function with the signature a row needs, so the plain row and its
// data URI row share one body and cannot drift apart. An absent text is handed on as none; pages
// falls back to 1.
template <std::string_view const* prefix>
Result<json::Value> pdf_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  const std::optional<std::string_view> text = args.text("text");
  return answer(fake_data::document::fake_pdf(text, args.count("pages", 1)), *prefix);
}

template <std::string_view const* prefix>
Result<json::Value> png_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // Absent sizes and colour go on as none, which leaves the defaults to the generator.
  return answer(image::fake_png(size(args, "width"), size(args, "height"), args.text("color")), *prefix);
}

template <std::string_view const* prefix>
Result<json::Value> jpeg_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  const auto width = size(args, "width");
  const auto height = size(args, "height");
  const auto color = args.text("color");
  std::optional<unsigned> quality;
  // The double reading once more, in 8 bits: quality=0 is passed on as 0, while an absent quality
  // leaves the optional empty for the encoder's default.
  const std::uint8_t given = args.count8("quality", 0);
  if (given != 0 || args.count8("quality", 1) != 1) quality = given;
  return answer(image::fake_jpeg(width, height, color, quality), *prefix);
}

template <std::string_view const* prefix>
Result<json::Value> document_row(const json::Object& arguments) {
  Result<fake_data::document::Composed> composed = document_from_args(arguments);
  // document_from_args already words its errors as template errors, so this one is passed on as it
  // is and the row does not go through answer.
  if (!composed) return Failure(composed.error());
  return json::Value(fmt::format("{}{}", *prefix, composed->pdf_base64));
}

// Lets the plain rows use the same templates as the data URI rows; answer returns the base64
// unchanged for it.
constexpr std::string_view kNoPrefix;

Result<json::Value> text_image_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // Designated initialisers must follow the order in which the struct declares its members. Absent
  // values stay none, the font size included.
  return answer(image::fake_image_with_text({.text = args.text("text"),
                                             .width = size(args, "width"),
                                             .height = size(args, "height"),
                                             .bg_color = args.text("bg_color"),
                                             .text_color = args.text("text_color"),
                                             .font_size = real32(args, "font_size")}));
}

Result<json::Value> gradient_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::fake_image_gradient(size(args, "width"), size(args, "height"), args.text("start_color"),
                                           args.text("end_color"), args.text("direction")));
}

Result<json::Value> checkerboard_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // The square size uses the same optional reading as the width, so a given 0 reaches the
  // generator as 0 and is not taken for absent.
  return answer(image::fake_image_checkerboard(size(args, "width"), size(args, "height"), args.text("color1"),
                                               args.text("color2"), size(args, "square_size")));
}

Result<json::Value> noise_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::fake_image_noise(size(args, "width"), size(args, "height"), args.flag("colored", false)));
}

Result<json::Value> stripes_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::fake_image_stripes(size(args, "width"), size(args, "height"), args.text("color1"),
                                          args.text("color2"), size(args, "stripe_width"), args.text("direction")));
}

Result<json::Value> placeholder_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::fake_placeholder(size(args, "width"), size(args, "height"), args.text("text"),
                                        args.text("bg_color"), args.text("text_color")));
}

Result<json::Value> avatar_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(
      image::fake_avatar(args.text("initials"), size(args, "size"), args.text("bg_color"), args.text("text_color")));
}

Result<json::Value> photo_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::fake_image_photo(size(args, "width"), size(args, "height")));
}

// Unlike the rows above, this one keeps its default size here: without arguments it draws 640 by
// 480. A width or height of 0 is raised to 1, and octaves is held between 1 and 8.
Result<json::Value> plasma_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::plasma(at_least(args, "width", 1, 640), at_least(args, "height", 1, 480),
                              clamped(args, "octaves", 1, 8, 4), args.text("color")));
}

Result<json::Value> mesh_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::mesh(at_least(args, "width", 1, 640), at_least(args, "height", 1, 480)));
}

Result<json::Value> heatmap_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // The grid is bounded on both sides, the picture only from below: columns=500 becomes 128,
  // columns=0 becomes 1 and an absent value gives 16.
  return answer(image::heatmap(at_least(args, "width", 16, 640), at_least(args, "height", 16, 400),
                               clamped(args, "columns", 1, 128, 16), clamped(args, "rows", 1, 128, 10)));
}

Result<json::Value> waveform_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::waveform(at_least(args, "width", 8, 800), at_least(args, "height", 8, 200), args.text("color")));
}

Result<json::Value> chart_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // The kind falls back to "bar" here, but points and colour stay none when absent. No check of
  // the kind is made in this row.
  return answer(image::chart(at_least(args, "width", 40, 720), at_least(args, "height", 40, 360),
                             args.text("kind", "bar"), size(args, "points"), args.text("color")));
}

Result<json::Value> qr_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // Each argument is bounded by itself, without regard to the other: modules=10 becomes 21 and
  // modules=100 becomes 81 at any size.
  return answer(image::qr(at_least(args, "size", 21, 320), clamped(args, "modules", 21, 81, 25)));
}

Result<json::Value> barcode_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // digits=2 becomes 4, digits=30 becomes 24 and an absent value gives 12.
  return answer(image::barcode(at_least(args, "width", 40, 480), at_least(args, "height", 24, 160),
                               clamped(args, "digits", 4, 24, 12)));
}

Result<json::Value> identicon_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // One size serves both sides of the square picture. The seed goes on as none when absent, so the
  // choice of pattern is then the generator's.
  return answer(image::identicon(args.text("seed"), at_least(args, "size", 8, 256), clamped(args, "cells", 3, 12, 5)));
}

Result<json::Value> scan_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // Only the page size has its default and minimum here; an absent number of lines is left to the
  // generator.
  return answer(image::scan(at_least(args, "width", 40, 620), at_least(args, "height", 40, 877), size(args, "lines")));
}

Result<json::Value> screenshot_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::screenshot(at_least(args, "width", 120, 1000), at_least(args, "height", 120, 640),
                                  args.flag("dark", false)));
}

Result<json::Value> map_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::street_map(at_least(args, "width", 32, 640), at_least(args, "height", 32, 640)));
}

Result<json::Value> blueprint_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return answer(image::blueprint(at_least(args, "width", 40, 720), at_least(args, "height", 40, 520)));
}

}  // namespace

// Appends to the caller's table and leaves the rows already in it as they are. A new file function
// needs an entry here to get a row.
void add_file_rows(FakeRows& rows) {
  const FakeRow file_rows[] = {
      {"fake_pdf", pdf_row<&kNoPrefix>},
      {"fake_png", png_row<&kNoPrefix>},
      {"fake_jpeg", jpeg_row<&kNoPrefix>},
      {"fake_pdf_data_uri", pdf_row<&kPdfUri>},
      {"fake_png_data_uri", png_row<&kPngUri>},
      {"fake_jpeg_data_uri", jpeg_row<&kJpegUri>},
      {"fake_image_with_text", text_image_row},
      {"fake_image_gradient", gradient_row},
      {"fake_image_plasma", plasma_row},
      {"fake_image_mesh", mesh_row},
      {"fake_image_photo", photo_row},
      {"fake_image_scan", scan_row},
      {"fake_image_chart", chart_row},
      {"fake_image_qr", qr_row},
      {"fake_image_barcode", barcode_row},
      {"fake_image_identicon", identicon_row},
      {"fake_image_screenshot", screenshot_row},
      {"fake_image_heatmap", heatmap_row},
      {"fake_image_waveform", waveform_row},
      {"fake_image_map", map_row},
      {"fake_image_blueprint", blueprint_row},
      {"fake_document", document_row<&kNoPrefix>},
      {"fake_document_data_uri", document_row<&kPdfUri>},
      {"fake_image_checkerboard", checkerboard_row},
      {"fake_image_noise", noise_row},
      {"fake_image_stripes", stripes_row},
      {"fake_placeholder", placeholder_row},
      {"fake_avatar", avatar_row},
  };
  // The row is copied because the array is const and the flag is set on the copy, which is then
  // stored.
  for (FakeRow row : file_rows) {
    // A data URI is text to embed in a page; every other row answers the file itself.
    row.encodes_bytes = !row.name.ends_with("_data_uri");
    rows.push_back(row);
  }
}

}  // namespace tarnwhisk::templates
