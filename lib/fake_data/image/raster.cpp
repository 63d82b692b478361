/*
 * Turns optional arguments into finished base64 images: each entry point fills in defaults, checks
 * the pixel count against its limit and only then paints and encodes. PNG and JPEG share one plain
 * canvas, while placeholders and avatars are requests handed on to the text image. The patterns
 * paint through a callback that computes one pixel from its coordinates. Random values are drawn
 * before painting except for noise, which draws inside the callback. The order of the draws
 * therefore decides what a seed produces, and moving one changes the picture.
 */
#include "fake_data/image/raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "fake_data/image/canvas.h"
#include "fake_data/image/codec.h"
#include "fake_data/image/color.h"
#include "fake_data/image/font.h"
#include "fake_data/rng.h"
#include "support/base64.h"

namespace tarnwhisk::fake_data::image {

namespace {

constexpr std::array<std::string_view, 7> kAvatarPalette = {"#FF6B6B", "#4ECDC4", "#45B7D1", "#FFA07A",
                                                            "#98D8C8", "#F7DC6F", "#BB8FCE"};

// The size is checked before the colour is resolved and the canvas allocated, so an oversized
// request costs no memory.
Result<Canvas> solid(Size width, Size height, Text color) {
  const std::uint32_t w = width.value_or(800);
  const std::uint32_t h = height.value_or(600);
  TRY(check_pixels(w, h, pixel_limit::kSolid));
  const Rgb8 colour = parse_color_or_random(color);
  return Canvas::rgb(w, h, colour);
}

// The size of a drawn image: 400 × 300 unless given, within the kind's pixel limit.
struct Area {
  std::uint32_t w;
  std::uint32_t h;
};
Result<Area> drawn_area(Size width, Size height, std::uint64_t limit) {
  const Area area{width.value_or(400), height.value_or(300)};
  TRY(check_pixels(area.w, area.h, limit));
  return area;
}

std::string size_label(std::uint32_t width, std::uint32_t height) { return fmt::format("{}x{}", width, height); }

}  // namespace

Result<std::string> fake_png(Size width, Size height, Text color) {
  const Canvas canvas = TRY(solid(width, height, color));
  return support::base64_encode(png_file(canvas));
}

Result<std::string> fake_jpeg(Size width, Size height, Text color, std::optional<unsigned> quality) {
  const Canvas canvas = TRY(solid(width, height, color));
  return support::base64_encode(jpeg_file(canvas, quality.value_or(85)));
}

Result<std::string> fake_image_with_text(const TextImage& request) {
  const std::uint32_t width = request.width.value_or(400);
  const std::uint32_t height = request.height.value_or(300);
  TRY(check_pixels(width, height, pixel_limit::kText));
  const std::string_view text = request.text.value_or("Sample Image");
  const float size = request.font_size.value_or(24.0F);
  const Rgba8 ink = parse_color(request.text_color.value_or("#333333"));
  Canvas canvas = Canvas::rgba(width, height, parse_color(request.bg_color.value_or("#CCCCCC")));

  // Centred by the length in bytes, as if every byte were 0.6 em wide.
  const float bytes = static_cast<float>(text.size());
  // "Sample Image" at size 24 counts as 12 × 14.4 = 172.8 wide, so on 400 pixels it starts at
  // 113.6. From 27 bytes on, the start stays at 10 and the text runs towards the right edge.
  // Characters of several bytes count more than once, which moves such text left of the centre.
  const float x = std::max(10.0F, (static_cast<float>(width) - (0.6F * size * bytes)) / 2.0F);
  const float y = std::max(10.0F, (static_cast<float>(height) - size) / 2.0F);
  // When the main text cannot be drawn the result is a successful but empty string, not an error,
  // so callers must be ready for one.
  if (!draw_text(canvas, text, size, pixel_position(x), pixel_position(y), ink)) return std::string();
  // Signed, so that the label of an image lower than 25 pixels lies above the top edge.
  const std::int64_t label_y = std::int64_t{height} - 25;
  // The size label goes on every text image, including placeholders and avatars; its result is
  // ignored, so an image without it still counts.
  draw_text(canvas, size_label(width, height), 14.0F, 10, static_cast<std::int32_t>(label_y), ink);
  return encode_png(canvas);
}

Result<std::string> fake_placeholder(Size width, Size height, Text text, Text bg_color, Text text_color) {
  const std::uint32_t w = width.value_or(400);
  const std::uint32_t h = height.value_or(300);
  // Kept in a named local because the request may refer to it until the call below returns.
  // Without a text the size therefore appears twice, large in the middle and small in the corner.
  const std::string label = size_label(w, h);
  return fake_image_with_text({.text = text.value_or(label),
                               .width = w,
                               .height = h,
                               .bg_color = bg_color,
                               .text_color = text_color,
                               .font_size = 32.0F});
}

Result<std::string> fake_avatar(Text initials, Size size, Text bg_color, Text text_color) {
  // The generator is used only when no background is given, so an explicit colour leaves the
  // random sequence untouched.
  if (!bg_color) {
    TarnRng rng;
    bg_color = kAvatarPalette[rng.random_range(kAvatarPalette.size())];
  }
  const std::uint32_t side = size.value_or(200);
  // The font follows the side, which keeps the proportions at any size: a side of 200 gives 80,
  // and two letters count as 96 wide and start at (52, 60).
  return fake_image_with_text({.text = initials.value_or("AB"),
                               .width = side,
                               .height = side,
                               .bg_color = bg_color,
                               .text_color = text_color,
                               .font_size = 0.4F * static_cast<float>(side)});
}

Result<std::string> fake_image_gradient(Size width, Size height, Text start_color, Text end_color, Text direction) {
  const auto [w, h] = TRY(drawn_area(width, height, pixel_limit::kGradient));
  const Rgba8 start = parse_color(start_color.value_or("#FF0000"));
  const Rgba8 end = parse_color(end_color.value_or("#0000FF"));
  // The comparison is exact, case included; an absent or unknown direction falls through to
  // horizontal.
  const bool vertical = direction == "vertical";
  const bool diagonal = direction == "diagonal";
  const auto mix = [](std::uint8_t from, std::uint8_t to, float f) {
    // Rounds to the nearest whole value and clamps before the cast, since converting a float
    // outside the byte range is undefined.
    const float value =
        std::round(std::fma(static_cast<float>(to) - static_cast<float>(from), f, static_cast<float>(from)));
    return static_cast<std::uint8_t>(std::clamp(value, 0.0F, 255.0F));
  };
  return encode_png(paint_rgba(w, h, [&](std::uint32_t x, std::uint32_t y) {
    float f = 0;
    if (vertical) {
      f = static_cast<float>(y) / static_cast<float>(h);
    } else if (diagonal) {
      // The sums are taken in 64 bits because two 32-bit coordinates could wrap. In all three
      // directions the divisor is the full size, so f stays below 1: over 400 columns the last has
      // 0.9975, and a channel going from 255 to 0 ends at 1.
      f = static_cast<float>(x + std::uint64_t{y}) / static_cast<float>(std::uint64_t{w} + h);
    } else {
      f = static_cast<float>(x) / static_cast<float>(w);
    }
    return Rgba8{mix(start.r, end.r, f), mix(start.g, end.g, f), mix(start.b, end.b, f), 255};
  }));
}

Result<std::string> fake_image_stripes(Size width, Size height, Text color1, Text color2, Size stripe_width,
                                       Text direction) {
  const auto [w, h] = TRY(drawn_area(width, height, pixel_limit::kStripes));
  const Rgba8 first = parse_color(color1.value_or("#FF0000"));
  const Rgba8 second = parse_color(color2.value_or("#0000FF"));
  // A width of 0 becomes 1, as the painter divides by it.
  const std::uint32_t band = std::max<std::uint32_t>(stripe_width.value_or(20), 1);
  const bool vertical = direction == "vertical";
  return encode_png(paint_rgba(w, h, [&](std::uint32_t x, std::uint32_t y) {
    // "vertical" means upright bands, hence the index from x; anything else gives bands across.
    // With a width of 20, positions 0 to 19 take the first colour and 20 to 39 the second.
    const std::uint32_t index = (vertical ? x : y) / band;
    return index % 2 == 0 ? first : second;
  }));
}

Result<std::string> fake_image_noise(Size width, Size height, bool colored) {
  const auto [w, h] = TRY(drawn_area(width, height, pixel_limit::kNoise));
  TarnRng rng;
  // The draws happen while painting, so a seed's picture depends on the order in which
  // `paint_rgba` visits the pixels. Grey noise takes one draw a pixel and coloured noise three.
  return encode_png(paint_rgba(w, h, [&](std::uint32_t, std::uint32_t) {
    if (!colored) {
      const auto v = static_cast<std::uint8_t>(rng.next_u32());
      return Rgba8{v, v, v, 255};
    }
    Rgba8 pixel;
    // Separate statements fix the order red, green, blue; as arguments of one function call the
    // draws could run in any order.
    pixel.r = static_cast<std::uint8_t>(rng.next_u32());
    pixel.g = static_cast<std::uint8_t>(rng.next_u32());
    pixel.b = static_cast<std::uint8_t>(rng.next_u32());
    return pixel;
  }));
}

Result<std::string> fake_image_checkerboard(Size width, Size height, Text color1, Text color2, Size square_size) {
  const auto [w, h] = TRY(drawn_area(width, height, pixel_limit::kCheckerboard));
  const Rgba8 first = parse_color(color1.value_or("#000000"));
  const Rgba8 second = parse_color(color2.value_or("#FFFFFF"));
  const std::uint32_t square = std::max<std::uint32_t>(square_size.value_or(20), 1);
  // Squares alternate by the parity of column plus row: with a side of 20, pixel (25, 5) has 1 + 0
  // and takes the second colour, while (25, 25) has 1 + 1 and takes the first.
  return encode_png(paint_rgba(
      w, h, [&](std::uint32_t x, std::uint32_t y) { return ((x / square) + (y / square)) % 2 == 1 ? second : first; }));
}

// Composes a landscape from back to front: a sky gradient, a sun with its glow and four hills.
// Painting asks in the opposite order, nearest hill first, and stops at the first layer that
// covers the pixel.
Result<std::string> fake_image_photo(Size width, Size height) {
  // Sides below 8 are raised to 8 before the limit is checked, so the result can be larger than
  // requested.
  const std::uint32_t w = std::max<std::uint32_t>(width.value_or(800), 8);
  const std::uint32_t h = std::max<std::uint32_t>(height.value_or(500), 8);
  TRY(check_pixels(w, h, pixel_limit::kPhoto));
  const double W = w;
  const double H = h;
  constexpr double kTau = 2 * std::numbers::pi;
  TarnRng rng;
  // Keeps the top 52 bits and divides by 2^52, giving an evenly spaced value from 0 up to but not
  // including 1.
  const auto u = [&] { return static_cast<double>(rng.next_u64() >> 12) / 4503599627370496.0; };

  const double horizon = (0.48 + (0.2 * u())) * H;
  const double sun_x = (0.15 + (0.7 * u())) * W;
  // Drawn here, though used only after the sky colours, to hold its place in the sequence of
  // draws.
  const double sun_y0 = u();

  struct Hill {
    double base;
    double amplitude;
    double frequency;
    double phase;
    std::array<double, 3> colour;
  };
  constexpr std::array<double, 4> kBases = {0.02, 0.11, 0.20, 0.29};
  constexpr std::array<std::array<double, 3>, 4> kColours = {
      {{96, 120, 84}, {80, 100, 70}, {64, 80, 56}, {48, 60, 42}}};
  std::array<Hill, 4> hills{};
  for (std::size_t layer = 0; layer < hills.size(); ++layer) {
    Hill& hill = hills[layer];
    hill.amplitude = (0.02 + (0.04 * u())) * H;
    hill.frequency = 1.5 + (3 * u());
    hill.phase = kTau * u();
    // Each layer sits 0.09 of the height below the one before and has a darker colour, so later
    // layers read as nearer.
    hill.base = horizon + (kBases[layer] * H);
    hill.colour = kColours[layer];
  }

  // Each a uniform index below n.
  const auto r = [&](std::uint64_t n) { return static_cast<double>(rng.random_range(n)); };
  std::array<double, 3> top{};
  std::array<double, 3> low{};
  top[0] = 20 + r(50);
  top[1] = 70 + r(60);
  top[2] = 150 + r(60);
  low[0] = 200 + r(50);
  low[1] = 180 + r(45);
  low[2] = 150 + r(50);

  // Puts the sun's centre between 25% and 70% of the way down to the horizon, so it is always
  // above it.
  const double sun_y = (0.25 + (0.45 * sun_y0)) * horizon;
  const double radius = 0.035 * W;
  const double glow_reach = 4 * radius;
  const double sky_span = std::max(horizon, 1.0);
  constexpr std::array<double, 3> kSun = {255, 246, 214};
  constexpr std::array<double, 3> kGlow = {255, 244, 200};

  // A ridge depends on the column alone, so its sine and cosine are taken once a column rather than once a pixel.
  std::vector<std::array<double, kBases.size()>> ridges(w);
  for (std::uint32_t px = 0; px < w; ++px) {
    const double xn = static_cast<double>(px) / W;
    for (std::size_t layer = 0; layer < hills.size(); ++layer) {
      const Hill& hill = hills[layer];
      // A main wave plus a weaker one of about half its frequency keeps the ridge from looking
      // like a plain sine. It strays at most 1.4 amplitudes from its base.
      ridges[px][layer] = hill.base + (hill.amplitude * std::sin((xn * hill.frequency * kTau) + hill.phase)) -
                          (0.4 * hill.amplitude * std::cos((xn * hill.frequency * 3.1) + hill.phase));
    }
  }

  return encode_png(paint_rgba(w, h, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    // Runs 3, 2, 1, 0; the decrement inside the test lets an unsigned index stop after 0 without
    // wrapping.
    for (std::size_t layer = hills.size(); layer-- > 0;) {
      const Hill& hill = hills[layer];
      const double ridge = ridges[px][layer];
      if (y >= ridge) {
        // Full colour at the ridge, darkening downwards by half the depth as a share of the
        // height: a quarter of the height below gives 0.875.
        const double shade = 1 - (0.5 * std::min((y - ridge) / H, 1.0));
        return Rgba8{channel(hill.colour[0] * shade), channel(hill.colour[1] * shade), channel(hill.colour[2] * shade),
                     255};
      }
    }
    const double d = std::hypot(x - sun_x, y - sun_y);
    if (d <= radius) return Rgba8{channel(kSun[0]), channel(kSun[1]), channel(kSun[2]), 255};
    const double t = std::min(y / sky_span, 1.0);
    // Falls from 1 at the sun's centre to 0 at four radii; squaring it makes the glow fade softly.
    // At two radii g is 0.5 and the blend k is 0.175.
    const double g = 1 - std::min(d / glow_reach, 1.0);
    const double k = std::min(0.7 * g * g, 1.0);
    std::array<std::uint8_t, 3> sky{};
    for (std::size_t c = 0; c < 3; ++c) {
      std::uint8_t value = channel(top[c] + ((low[c] - top[c]) * t));
      // Blends from the sky value already rounded to a byte, so merging the two steps into one
      // formula would change some pixels.
      if (g * g > 0) value = channel(value + ((kGlow[c] - value) * k));
      sky[c] = value;
    }
    return Rgba8{sky[0], sky[1], sky[2], 255};
  }));
}

}  // namespace tarnwhisk::fake_data::image
