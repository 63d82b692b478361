#include "fake_data/image/canvas.h"

#include <cmath>

#include "fake_data/range.h"

namespace tarnwhisk::fake_data::image {

Result<> check_pixels(std::uint32_t width, std::uint32_t height) {
  return check_size("pixel count", std::uint64_t{width} * height, kMaxPixels);
}

Canvas Canvas::rgba(std::uint32_t width, std::uint32_t height, Rgba8 fill) {
  Canvas canvas{.width = width, .height = height, .channels = 4, .pixels = {}};
  canvas.pixels.resize(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 4) {
    canvas.pixels[i] = fill.r;
    canvas.pixels[i + 1] = fill.g;
    canvas.pixels[i + 2] = fill.b;
    canvas.pixels[i + 3] = fill.a;
  }
  return canvas;
}

Canvas Canvas::rgb(std::uint32_t width, std::uint32_t height, Rgb8 fill) {
  Canvas canvas{.width = width, .height = height, .channels = 3, .pixels = {}};
  canvas.pixels.resize(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < canvas.pixels.size(); i += 3) {
    canvas.pixels[i] = fill.r;
    canvas.pixels[i + 1] = fill.g;
    canvas.pixels[i + 2] = fill.b;
  }
  return canvas;
}

std::uint8_t channel(double value) {
  if (!(value > 0)) return 0;
  if (value >= 255) return 255;
  return static_cast<std::uint8_t>(value);
}

}  // namespace tarnwhisk::fake_data::image
