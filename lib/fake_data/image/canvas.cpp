/*
 * Checks picture sizes, allocates canvases filled with one colour, and turns computed channel
 * values into bytes for the drawing code.
 */
#include "fake_data/image/canvas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "fake_data/range.h"

namespace tarnwhisk::fake_data::image {

Result<> check_pixels(std::uint32_t width, std::uint32_t height, std::uint64_t limit) {
  // Widening before the multiplication matters: 65536 × 65536 would wrap to 0 in 32 bits and pass
  // the limit.
  return check_size("pixel count", std::uint64_t{width} * height, limit);
}

namespace {

Canvas filled(std::uint32_t width, std::uint32_t height, std::initializer_list<std::uint8_t> pixel) {
  Canvas canvas{.width = width, .height = height, .channels = static_cast<int>(pixel.size()), .pixels = {}};
  // The pixel's length doubles as the channel count, so the buffer is a whole number of pixels and
  // the copy below never overruns it.
  canvas.pixels.resize(std::size_t{width} * height * pixel.size());
  for (std::size_t i = 0; i < canvas.pixels.size(); i += pixel.size())
    std::ranges::copy(pixel, canvas.pixels.begin() + static_cast<std::ptrdiff_t>(i));
  return canvas;
}

}  // namespace

Canvas Canvas::rgba(std::uint32_t width, std::uint32_t height, Rgba8 fill) {
  return filled(width, height, {fill.r, fill.g, fill.b, fill.a});
}

Canvas Canvas::rgb(std::uint32_t width, std::uint32_t height, Rgb8 fill) {
  return filled(width, height, {fill.r, fill.g, fill.b});
}

std::uint8_t channel(double value) {
  // The negated test also catches NaN; both range checks must precede the cast, which is undefined
  // for values outside a byte.
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<std::uint8_t>(value);
}

}  // namespace tarnwhisk::fake_data::image
