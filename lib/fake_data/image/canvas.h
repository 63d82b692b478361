// Pixel buffers of the image generators, and the size limits they keep.
//
// Sizes come from templates and JavaScript callers, so a buffer is checked before it is allocated: an image holds at
// most 2^26 pixels, whatever its shape, and the costlier kinds fewer.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "error/error.h"
#include "fake_data/image/color.h"

namespace tarnwhisk::fake_data::image {

inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// The limit of each kind of picture: a kind keeps the full 2^26 pixels only where it draws and encodes 20 million
// pixels a second on one thread, in the shape that costs it most, so that its largest picture holds a worker for
// seconds, never minutes; the costlier kinds take a smaller power of two (bench/native/fake_images.cpp measures each).
namespace pixel_limit {
inline constexpr std::uint64_t kSolid = kMaxPixels;      // fake_png and fake_jpeg
inline constexpr std::uint64_t kText = kMaxPixels >> 1;  // text, placeholder and avatar
inline constexpr std::uint64_t kWaveform = kMaxPixels >> 1;
inline constexpr std::uint64_t kStripes = kMaxPixels >> 1;
inline constexpr std::uint64_t kCheckerboard = kMaxPixels >> 1;
inline constexpr std::uint64_t kChart = kMaxPixels >> 1;
inline constexpr std::uint64_t kQr = kMaxPixels >> 1;
inline constexpr std::uint64_t kIdenticon = kMaxPixels >> 1;
inline constexpr std::uint64_t kGradient = kMaxPixels >> 2;
inline constexpr std::uint64_t kBarcode = kMaxPixels >> 2;
inline constexpr std::uint64_t kScreenshot = kMaxPixels >> 2;
inline constexpr std::uint64_t kStreetMap = kMaxPixels >> 2;
inline constexpr std::uint64_t kBlueprint = kMaxPixels >> 2;
inline constexpr std::uint64_t kMesh = kMaxPixels >> 2;
inline constexpr std::uint64_t kHeatmap = kMaxPixels >> 2;
inline constexpr std::uint64_t kScan = kMaxPixels >> 2;
inline constexpr std::uint64_t kPhoto = kMaxPixels >> 2;
inline constexpr std::uint64_t kNoise = kMaxPixels >> 4;
inline constexpr std::uint64_t kPlasma = kMaxPixels >> 6;
}  // namespace pixel_limit

// Fails with "{} is too large (at most {})" when width × height exceeds `limit`.
Result<> check_pixels(std::uint32_t width, std::uint32_t height, std::uint64_t limit = kMaxPixels);

// An 8-bit image, `channels` bytes a pixel (3 for RGB, 4 for RGBA), rows from the top left.
struct Canvas {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 4;
  std::vector<std::uint8_t> pixels;

  // Of that size, filled with one colour. The size must have passed `check_pixels`.
  static Canvas rgba(std::uint32_t width, std::uint32_t height, Rgba8 fill);
  static Canvas rgb(std::uint32_t width, std::uint32_t height, Rgb8 fill);

  std::uint8_t* at(std::uint32_t x, std::uint32_t y) {
    return pixels.data() + ((static_cast<std::size_t>(y) * width) + x) * static_cast<std::size_t>(channels);
  }
  void set(std::uint32_t x, std::uint32_t y, Rgba8 color) {
    std::uint8_t* pixel = at(x, y);
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    if (channels == 4) pixel[3] = color.a;
  }
};

// Calls `colour(x, y)` for every pixel in fill order (rows from the top, left to right) and stores what it returns.
// Generators that draw per pixel rely on this order. A canvas without columns is returned at once, however many rows
// it has.
template <typename F>
Canvas paint_rgba(std::uint32_t width, std::uint32_t height, F&& colour) {
  Canvas canvas = Canvas::rgba(width, height, {});
  if (width == 0) return canvas;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) canvas.set(x, y, colour(x, y));
  }
  return canvas;
}

// A computed channel as a byte: clamped to 0..255 and truncated; NaN gives 0.
std::uint8_t channel(double value);

}  // namespace tarnwhisk::fake_data::image
