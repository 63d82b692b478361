#include "services/fake_image.h"

#include "fake_data/image/codec.h"
#include "fake_data/image/raster.h"
#include "support/base64.h"

namespace tarnwhisk::services::fake_image {

namespace {

namespace image = fake_data::image;

using Text = image::Text;

Text view(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

Result<std::string> draw(const FakeImageInput& in) {
  const std::string& type = in.image_type;
  if (type == "placeholder") {
    return image::fake_placeholder(in.width, in.height, view(in.text), view(in.bg_color), view(in.text_color));
  }
  if (type == "text") {
    return image::fake_image_with_text({.text = view(in.text),
                                        .width = in.width,
                                        .height = in.height,
                                        .bg_color = view(in.bg_color),
                                        .text_color = view(in.text_color),
                                        .font_size = std::nullopt});
  }
  if (type == "avatar") return image::fake_avatar(view(in.initials), in.width, view(in.bg_color), view(in.text_color));
  if (type == "solid" || type == "color") return image::fake_png(in.width, in.height, view(in.bg_color));
  if (type == "gradient") {
    return image::fake_image_gradient(in.width, in.height, view(in.start_color), view(in.end_color), in.direction);
  }
  if (type == "stripes") {
    return image::fake_image_stripes(in.width, in.height, view(in.bg_color), view(in.text_color), std::nullopt,
                                     in.direction);
  }
  if (type == "noise") return image::fake_image_noise(in.width, in.height, in.colored);
  if (type == "checkerboard") {
    return image::fake_image_checkerboard(in.width, in.height, view(in.bg_color), view(in.text_color), std::nullopt);
  }
  return fail("Unknown image type: {}", type);
}

}  // namespace

Result<FakeImage> generate(const FakeImageInput& input) {
  const std::string text = TRY(draw(input));
  Result<std::string> bytes = support::base64_decode(text);
  if (!bytes) return fail("Failed to decode image: {}", bytes.error().text());
  const bool jpeg = input.image_format == "jpg" || input.image_format == "jpeg";
  FakeImage out;
  out.mime_type = jpeg ? "image/jpeg" : "image/png";
  if (jpeg && !bytes->empty()) {
    // Only our own PNG is decoded here.
    const std::optional<image::Canvas> pixels = image::decode_picture(*bytes);
    if (!pixels) return fail("Failed to decode image: {}", "not a PNG file");
    out.bytes = image::jpeg_file(*pixels, input.quality);
  } else if (!jpeg) {
    out.bytes = *std::move(bytes);
  }
  out.base64 = support::base64_encode(out.bytes);
  return out;
}

}  // namespace tarnwhisk::services::fake_image
