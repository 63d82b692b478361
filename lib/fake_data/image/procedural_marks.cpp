// Chart, QR-like code, barcode and identicon.

#include <algorithm>
#include <cmath>
#include <vector>

#include "fake_data/image/canvas.h"
#include "fake_data/image/codec.h"
#include "fake_data/image/color.h"
#include "fake_data/image/font.h"
#include "fake_data/image/procedural.h"
#include "fake_data/rng.h"
#include "support/ascii.h"
#include "support/hash.h"

namespace tarnwhisk::fake_data::image {

namespace {

constexpr Rgba8 kWhite{255, 255, 255, 255};

// A non-negative real as a count, saturating; NaN and negatives give 0.
std::uint64_t count_of(double value) {
  // Written as a negated test so that NaN, which fails every comparison, also leaves here.
  if (!(value > 0)) return 0;
  // The limit lies just under 2^64, about 1.845e19, because converting a double outside the target
  // range is undefined.
  if (value >= 1.8e19) return UINT64_MAX;
  return static_cast<std::uint64_t>(value);
}

}  // namespace

// The random parameters are all drawn before painting: the point count if absent, then one value
// per point. The painter then asks, for each pixel, first whether the series covers it, then the
// axis, then the grid, so earlier tests lie on top of later ones.
Result<std::string> chart(std::uint32_t width, std::uint32_t height, std::string_view kind,
                          std::optional<std::uint32_t> points, Colour color) {
  TRY(check_pixels(width, height, pixel_limit::kChart));
  std::string lower(kind);
  for (char& c : lower) c = support::ascii_lower(c);
  const bool line = lower == "line";
  const bool area = lower == "area";
  TarnRng rng;
  std::uint64_t n = 0;
  if (points) {
    n = *points;
  } else {
    n = 5 + rng.random_range(7);
  }
  // At least one point keeps the division that gives `slot` away from zero; a request for 0 points
  // becomes 1, and one for 200 becomes 64.
  n = std::clamp<std::uint64_t>(n, 1, 64);
  const Rgb8 c = parse_color_or_random(color);
  std::vector<double> values;
  for (std::uint64_t i = 0; i < n; ++i) values.push_back(rng.real_in_range(0.12, 1.0));
  // Reads past the last point give 0, since both shapes can ask for one: the line looks up `i + 1`
  // at its right end, and the bars can reach index n where x equals `right`.
  const auto value = [&](std::uint64_t i) { return i < n ? values[i] : 0.0; };

  const double W = width;
  const double H = height;
  const double m = 0.06 * W;
  const double pw = std::fma(-2.0, m, W);
  const double right = m + pw;
  const double base = H - m;
  const double ph = base - m;
  const double slot = pw / static_cast<double>(n);
  const Rgba8 series{c.r, c.g, c.b, 255};
  // Keeps 28% of the colour and fills the rest with white: a channel of 0 becomes 183.6 before
  // rounding, and 255 stays 255.
  const auto light = [](std::uint8_t k) { return channel(std::fma(static_cast<double>(k) - 255, 0.28, 255)); };
  const Rgba8 fill{light(c.r), light(c.g), light(c.b), 255};

  const auto series_hit = [&](double x, double y) -> std::optional<Rgba8> {
    if (!line && !area) {
      // Each bar takes the middle 64% of its slot, after a gap of 18%. With a width of 400 and 5
      // points, m is 24 and a slot is 70.4, so the first bar runs from x = 36.67 to 81.73.
      const std::uint64_t i = count_of(std::floor((x - m) / slot));
      double left = std::fma(static_cast<double>(i), slot, m);
      left = std::fma(slot, 0.18, left);
      const double far = std::fma(slot, 0.64, left);
      const double top = std::fma(-value(i), ph, base);
      if (left <= x && x <= far && y >= top) return series;
      return std::nullopt;
    }
    const double last = static_cast<double>(n - 1);
    // Position along the series in units of points: 0 at the left margin, n - 1 at the right. With
    // 5 points the middle of the plot gives 2. A single point clamps every x to 0, which makes a
    // flat line.
    const double pos = std::clamp(((x - m) / pw) * std::max(last, 1.0), 0.0, last);
    const std::uint64_t i = count_of(std::floor(pos));
    const double vl = value(i);
    const double vr = value(i + 1);
    // At the last point the fraction is 0, so the 0 that `value` returns beyond the end has no
    // effect on the curve.
    const double f = std::clamp(pos - std::trunc(pos), 0.0, 1.0);
    const double v = std::fma(vr - vl, f, vl);
    const double cy = std::fma(-v, ph, base);
    if (std::abs(y - cy) <= 1.6) return series;
    if (area && y > cy) return fill;
    return std::nullopt;
  };
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    if (x < m) return kWhite;
    if (m <= x && x <= right && m <= y && y <= base) {
      if (const std::optional<Rgba8> hit = series_hit(x, y)) return *hit;
    }
    // Follows the series test and precedes the grid, so the axis hides the grid line for k = 0,
    // which lies at the same height.
    if (std::abs(y - base) < 1.2 && x <= right) return Rgba8{90, 90, 96, 255};
    if (m <= x && x <= right) {
      for (int k = 0; k <= 5; ++k) {
        if (std::abs(y - (base - ((k * ph) / 5))) < 0.6) return Rgba8{228, 228, 232, 255};
      }
    }
    return kWhite;
  }));
}

Result<std::string> qr(std::uint32_t size, std::uint32_t modules) {
  TRY(check_pixels(size, size, pixel_limit::kQr));
  TarnRng rng;
  const std::uint32_t a = modules;
  std::vector<bool> dark(std::size_t{a} * a);
  // A bit is drawn for every module, including those the corner patterns cover later, so the
  // number of draws depends on `modules` alone. The threshold is half the 32-bit range, so dark
  // and light are equally likely.
  for (std::size_t i = 0; i < dark.size(); ++i) dark[i] = rng.next_u32() < 0x80000000U;
  const double ms = static_cast<double>(size) / a;
  // One 7 × 7 corner pattern: a dark outer ring, a light ring and a dark 3 × 3 centre. Thus (0, 3)
  // and (3, 3) are dark while (1, 1) is light.
  const auto finder = [](std::uint32_t dr, std::uint32_t dk) {
    if (dr == 0 || dr == 6 || dk == 0 || dk == 6) return true;
    return dr >= 2 && dr <= 4 && dk >= 2 && dk <= 4;
  };
  return encode_png(paint_rgba(size, size, [&](std::uint32_t px, std::uint32_t py) {
    // The cap holds the index inside the grid should the division round up to `a`.
    const auto k = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_of(std::floor(px / ms)), a - 1));
    const auto r = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_of(std::floor(py / ms)), a - 1));
    bool on = false;
    // Patterns go to the top left, top right and bottom left; the bottom right keeps its random
    // modules. With 21 modules the right one starts at column 14. Below 7 modules this first
    // branch takes every cell, so the wrapped value of a - 7 is never consulted.
    if (r <= 6 && k < 7) {
      on = finder(r, k);
    } else if (r <= 6 && k >= a - 7) {
      on = finder(r, k - (a - 7));
    } else if (k <= 6 && r >= a - 7) {
      on = finder(r - (a - 7), k);
    } else {
      on = dark[(std::size_t{r} * a) + k];
    }
    return on ? Rgba8{17, 17, 17, 255} : kWhite;
  }));
}

Result<std::string> barcode(std::uint32_t width, std::uint32_t height, std::uint32_t digits) {
  TRY(check_pixels(width, height, pixel_limit::kBarcode));
  TarnRng rng;
  std::string text;
  // The digits are drawn before the bars and only feed the caption; the bars come from draws of
  // their own and do not encode them.
  for (std::uint32_t i = 0; i < digits; ++i) {
    const auto digit = rng.random_range(10);
    text += static_cast<char>('0' + digit);
  }
  const double W = width;
  const double H = height;
  const double q = 0.06 * W;
  const double usable = std::fma(-2.0, q, W);
  const double unit = usable / (11.0 * digits);
  // Bar and gap are 1 to 3 units each, so a pair takes at least 2 units, and 12 digits (132 units)
  // allow at most 66 bars. With no digits the cap is 0 and the loop never runs.
  const std::uint64_t max_bars = (11ULL * digits) / 2;
  struct Bar {
    double start, width;
  };
  std::vector<Bar> bars;
  double x = 0;
  while (x < usable && bars.size() < max_bars) {
    const double wb = static_cast<double>(rng.random_range(3) + 1);
    const double wg = static_cast<double>(rng.random_range(3) + 1);
    // The last bar is cut at the right end of the usable width, which keeps the quiet margin
    // white.
    bars.push_back({x, std::max(std::min(wb * unit, usable - x), 0.0)});
    x = x + ((wg * unit) + (wb * unit));
  }
  Canvas canvas = paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double cx = px;
    if (py <= 0.76 * H && q <= cx && cx <= q + usable) {
      const double offset = cx - q;
      for (const Bar& bar : bars) {
        if (bar.start <= offset && offset <= bar.start + bar.width) return Rgba8{12, 12, 12, 255};
      }
    }
    return kWhite;
  });
  const float scale = 0.16F * static_cast<float>(height);
  const float tw = text_advance(text, scale);
  const float x0 = (static_cast<float>(width) - tw) * 0.5F;
  // The caption starts 3% of the height below the bars: at a height of 100 the bars end at 76 and
  // the text begins at 79.
  const double y0 = std::fma(H, 0.03, 0.76 * H);
  draw_text(canvas, text, scale, pixel_position(x0), pixel_position(y0), {20, 20, 20, 255});
  return encode_png(canvas);
}

Result<std::string> identicon(std::optional<std::string_view> seed, std::uint32_t size, std::uint32_t cells) {
  TRY(check_pixels(size, size, pixel_limit::kIdenticon));
  std::uint64_t h = 0;
  if (seed) {
    h = support::fnv1a64(*seed);
  } else {
    TarnRng rng;
    h = rng.random_range_64<std::uint64_t>(0, UINT64_MAX);
  }
  // Maps a hash byte to 40 through 193, so the foreground stays darker than the background. The
  // colour uses bits 16 to 39, which the pattern may read as well.
  const auto shade = [&](int shift) { return channel(std::fma(0.6, static_cast<double>((h >> shift) & 255), 40)); };
  const Rgba8 foreground{shade(16), shade(24), shade(32), 255};
  const Rgba8 background{244, 244, 246, 255};
  const std::uint32_t a = cells;
  // Half the columns, rounded up so that an odd grid keeps its middle column: 5 cells give 3.
  const std::uint32_t half = a - (a / 2);
  const double cs = static_cast<double>(size) / a;
  return encode_png(paint_rgba(size, size, [&](std::uint32_t px, std::uint32_t py) {
    const auto k = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_of(std::floor(px / cs)), a - 1));
    const auto r = static_cast<std::uint32_t>(std::min<std::uint64_t>(count_of(std::floor(py / cs)), a - 1));
    // Folds the right half onto the left: for 5 cells, columns 0 to 4 read 0, 1, 2, 1, 0.
    const std::uint32_t mirrored = k < half ? k : a - 1 - k;
    // Bits are taken down each column in turn. A grid needing more than 64 wraps round: 12 cells
    // need 72, so the last 8 repeat the first 8.
    const std::uint32_t bit = ((mirrored * a) + r) % 64;
    return ((h >> bit) & 1) != 0 ? foreground : background;
  }));
}

}  // namespace tarnwhisk::fake_data::image
