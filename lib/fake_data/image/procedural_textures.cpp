// Plasma, mesh, heatmap and waveform.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "fake_data/image/canvas.h"
#include "fake_data/image/codec.h"
#include "fake_data/image/color.h"
#include "fake_data/image/procedural.h"
#include "fake_data/rng.h"

namespace tarnwhisk::fake_data::image {

namespace {

constexpr double kTau = 6.283185307179586;

}  // namespace

// Sums, for each channel, octaves of three sine waves, each octave weaker and finer than the last.
// All phases are drawn up front, so painting a pixel uses no randomness.
Result<std::string> plasma(std::uint32_t width, std::uint32_t height, std::uint32_t octaves, Colour color) {
  TRY(check_pixels(width, height, pixel_limit::kPlasma));
  std::optional<Rgb8> tint;
  if (color) tint = parse_color_or_random(color);
  struct Phase {
    double p0, p1, p2, sin3, cos3;
  };
  TarnRng rng;
  std::vector<Phase> phases;  // channel by channel, octave by octave
  for (int c = 0; c < 3; ++c) {
    for (std::uint32_t i = 0; i < octaves; ++i) {
      const double p0 = rng.real_in_range(0, kTau);
      const double p1 = rng.real_in_range(0, kTau);
      const double p2 = rng.real_in_range(0, kTau);
      const double p3 = rng.real_in_range(0, kTau);
      // The fourth draw is a rotation angle, used only through its sine and cosine; taking them
      // here spares two calls per pixel, channel and octave.
      phases.push_back({p0, p1, p2, std::sin(p3), std::cos(p3)});
    }
  }
  const double W = width;
  const double H = height;
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double u = px / W;
    const double v = py / H;
    double level[3];
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      double norm = 0;
      double amplitude = 1;
      double frequency = std::numbers::pi;
      for (std::uint32_t i = 0; i < octaves; ++i) {
        // This index must match the order in which the phases were pushed: all octaves of one
        // channel, then the next channel.
        const Phase& phase = phases[(static_cast<std::size_t>(c) * octaves) + i];
        // Rotates (u, v) by the octave's own angle, so the waves of different octaves do not line
        // up.
        const double rx = std::fma(u, phase.cos3, -phase.sin3 * v);
        const double ry = std::fma(u, phase.sin3, phase.cos3 * v);
        const double t = std::sin(std::fma(rx, frequency, phase.p0)) + std::sin(std::fma(ry, frequency, phase.p1)) +
                         std::sin(std::fma(rx + ry, frequency * 0.7, phase.p2));
        sum = std::fma(amplitude, t, sum);
        // Three sines reach at most 3 in magnitude, so adding 3 × amplitude makes `norm` the
        // largest possible sum and keeps `value` within -1 and 1. Two octaves give 3 + 1.65 =
        // 4.65.
        norm = std::fma(3.0, amplitude, norm);
        amplitude *= 0.55;
        frequency *= 2;
      }
      const double value = sum / norm;
      // Moves the value to 0 through 1 and stretches the contrast 1.9 times about the middle: 0.4
      // becomes 0.7, then 0.88. Values beyond about ±0.53 saturate, which is why the clamp is
      // needed.
      level[c] = std::clamp(std::fma(((value + 1) / 2) - 0.5, 1.9, 0.5), 0.0, 1.0);
    }
    if (!tint) return Rgba8{channel(level[0] * 255), channel(level[1] * 255), channel(level[2] * 255), 255};
    const double t[3] = {static_cast<double>(tint->r), static_cast<double>(tint->g), static_cast<double>(tint->b)};
    std::uint8_t out[3];
    // The pattern supplies 55% and the tint 45%: a tint channel of 255 never falls below 114.75
    // before rounding, even where the pattern is 0.
    for (int c = 0; c < 3; ++c) out[c] = channel(std::fma(level[c], 0.55, (t[c] / 255) * 0.45) * 255);
    return Rgba8{out[0], out[1], out[2], 255};
  }));
}

Result<std::string> mesh(std::uint32_t width, std::uint32_t height) {
  TRY(check_pixels(width, height, pixel_limit::kMesh));
  TarnRng rng;
  double corners[4][3];
  for (auto& corner : corners) {
    for (double& c : corner) c = rng.random_byte();
  }
  // Dividing by the size less one puts the last column and row exactly on the right and bottom
  // corners. The minimum of 1 avoids 0 / 0 when a side is one pixel.
  const double span_x = std::max<double>(static_cast<double>(width) - 1, 1);
  const double span_y = std::max<double>(static_cast<double>(height) - 1, 1);
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double tx = std::min(px / span_x, 1.0);
    const double ty = std::min(py / span_y, 1.0);
    std::uint8_t out[3];
    for (int c = 0; c < 3; ++c) {
      // Both edge colours are rounded to whole channel values before the vertical blend; blending
      // in one step would shift some pixels by one.
      const double top = channel(std::fma(corners[1][c] - corners[0][c], tx, corners[0][c]));
      const double bottom = channel(std::fma(corners[3][c] - corners[2][c], tx, corners[2][c]));
      out[c] = channel(std::fma(bottom - top, ty, top));
    }
    return Rgba8{out[0], out[1], out[2], 255};
  }));
}

Result<std::string> heatmap(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t rows) {
  TRY(check_pixels(width, height, pixel_limit::kHeatmap));
  TarnRng rng;
  std::vector<double> cells(std::size_t{columns} * rows);
  // Filled row by row, the layout that the lookup by j × columns + i expects.
  for (double& cell : cells) cell = rng.unit_real_52();
  const double cw = static_cast<double>(width) / columns;
  const double ch = static_cast<double>(height) / rows;
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    // The first pixel or so of every cell is white, which also draws a line along the top and left
    // borders but none at the right or bottom. With 4 columns in 400 pixels, the lines fall at x =
    // 0, 100, 200 and 300.
    if (std::fmod(y, ch) < 1 || std::fmod(x, cw) < 1) return Rgba8{255, 255, 255, 255};
    const auto i = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::floor(x / cw)), columns - 1);
    const auto j = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::floor(y / ch)), rows - 1);
    const double v = cells[(std::size_t{j} * columns) + i];
    // Two linear ramps that meet without a step: the lower one runs from (32, 68, 148) to (242,
    // 240, 226), where the upper one starts before going to (176, 34, 42).
    if (v < 0.5) {
      const double t = std::clamp(2 * v, 0.0, 1.0);
      return Rgba8{channel(std::fma(210, t, 32)), channel(std::fma(172, t, 68)), channel(std::fma(78, t, 148)), 255};
    }
    const double t = std::clamp(2 * (v - 0.5), 0.0, 1.0);
    return Rgba8{channel(std::fma(-66, t, 242)), channel(std::fma(-206, t, 240)), channel(std::fma(-184, t, 226)), 255};
  }));
}

Result<std::string> waveform(std::uint32_t width, std::uint32_t height, Colour color) {
  TRY(check_pixels(width, height, pixel_limit::kWaveform));
  const Rgb8 c = parse_color_or_random(color);
  TarnRng rng;
  std::vector<double> amplitude(width);
  const double W = width;
  for (std::uint32_t i = 0; i < width; ++i) {
    const double r = rng.real_in_range(0.35, 1.0);
    // The envelope moves between 0.25 and 0.85 in 4.6 humps across the width, as the absolute
    // value turns each half wave of the 2.3 periods upwards. Multiplied by `r`, no column is
    // empty.
    const double envelope = std::fma(std::abs(std::sin((i / W) * kTau * 2.3)), 0.6, 0.25);
    amplitude[i] = r * envelope;
  }
  const double half = static_cast<double>(height) * 0.5;
  // Keeps 40% of the colour and lightens the rest: a channel of 0 becomes 153.
  const auto centre = [](std::uint8_t k) { return channel(std::fma(static_cast<double>(k) - 255, 0.4, 255)); };
  const Rgba8 line{centre(c.r), centre(c.g), centre(c.b), 255};
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double d = std::abs(static_cast<double>(py) - half);
    // The tallest column reaches 0.85 × 0.94, about 80% of the half height, so bars stay clear of
    // the edges. The paler centre line is tested afterwards and shows only where a bar falls short
    // of it.
    if (amplitude[px] * half * 0.94 >= d) return Rgba8{c.r, c.g, c.b, 255};
    if (d < 1) return line;
    return Rgba8{250, 250, 252, 255};
  }));
}

}  // namespace tarnwhisk::fake_data::image
