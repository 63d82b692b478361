// Scanned page, application screenshot, street map and blueprint. No text is drawn: words and labels are bars.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <fmt/format.h>

#include "fake_data/image/canvas.h"
#include "fake_data/image/codec.h"
#include "fake_data/image/procedural.h"
#include "fake_data/range.h"
#include "fake_data/rng.h"

namespace tarnwhisk::fake_data::image {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr std::uint32_t kMaxLines = 10'000;

Rgba8 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// The limits keep the cast within the signed 64-bit range. NaN and hugely negative values give -1,
// the index just before the first line, which the caller then raises to 0.
std::int64_t floor_index(double value) {
  if (!(value > -9e18)) return -1;
  if (value >= 9e18) return INT64_MAX;
  return static_cast<std::int64_t>(std::floor(value));
}

}  // namespace

// Draws the words of every line, then the specks, before painting. Ink hides specks, and specks
// hide the shaded paper.
Result<std::string> scan(std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> lines) {
  TRY(check_pixels(width, height, pixel_limit::kScan));
  TarnRng rng;
  std::uint32_t count = 0;
  if (lines) {
    // A request for 0 lines becomes 1, since `pitch` divides by the count.
    count = std::max<std::uint32_t>(*lines, 1);
  } else {
    count = (rng.next_u32() >> 28) + 28;
  }
  // Comes before `text` is allocated, because that allocation and the draws below grow with the
  // count.
  TRY(check_size("lines", count, kMaxLines));
  const double W = width;
  const double H = height;
  const double ml = 0.11 * W;
  const double cw = std::fma(-2.0, 0.11 * W, W);
  const double top = 0.09 * H;
  const double pitch = 0.82 * H / count;
  // At least one pixel thick, so a line still meets a pixel row when many lines share a low page.
  // With a height of 1000 and 40 lines, the pitch is 20.5 and the thickness 5.74.
  const double thickness = std::max(0.28 * pitch, 1.0);
  struct Word {
    double start, length;
  };
  std::vector<std::vector<Word>> text(count);
  for (auto& words : text) {
    const double length = cw * rng.real_in_range(0.55, 1.0);
    double x = 0;
    // A word and its gap advance x by at least 0.052 × cw, so even a full-width line ends within
    // 20 words, well inside the cap.
    while (x < length && words.size() < 32) {
      const double w = rng.real_in_range(0.03 * cw, 0.16 * cw);
      words.push_back({x, std::max(std::min(w, length - x), 0.0)});
      x = x + std::fma(cw, 0.022, w);
    }
  }
  boost::unordered_flat_map<std::uint64_t, std::uint8_t> specks;
  const std::uint64_t area = std::uint64_t{width} * height;
  if (area >= 900) {
    // One speck for every 900 pixels: a 300 × 300 page gets 100. The draws go x, y, level.
    for (std::uint64_t i = 0; i < area / 900; ++i) {
      const std::uint64_t x = rng.random_range(width);
      const std::uint64_t y = rng.random_range(height);
      const auto level = static_cast<std::uint8_t>(150 + rng.random_range(55));
      // If two specks fall on one pixel, the later level replaces the earlier, so fewer may show
      // than were drawn.
      specks[(y * width) + x] = level;
    }
  }
  // The inked columns of one row, as counts of the words over each column. On a thin page of many lines one row
  // crosses thousands of them, so the words are laid on the row once rather than tested at each of its pixels.
  std::vector<std::int32_t> ink(std::size_t{width} + 1);
  // Marks each word as +1 at its first column and -1 just past its last; the running sum then
  // counts the words over every column. A word on columns 3 to 5 adds at 3 and subtracts at 6. The
  // spare element at the end of `ink` takes the -1 of a word that reaches the right edge.
  const auto ink_row = [&](double y) {
    std::fill(ink.begin(), ink.end(), 0);
    // The lines near y, one more on either side than the division finds, so that its rounding never hides a line
    // that the test below admits.
    const std::int64_t last = std::min<std::int64_t>(floor_index((y - top) / pitch), std::int64_t{count} - 2) + 1;
    for (std::int64_t i = std::max<std::int64_t>(floor_index((y - thickness - top) / pitch) - 1, 0); i <= last; ++i) {
      const double yi = std::fma(static_cast<double>(i), pitch, top);
      if (!(yi <= y && y <= yi + thickness)) continue;
      for (const Word& word : text[static_cast<std::size_t>(i)]) {
        // The columns x with start <= x <= end.
        const double first = std::min(std::ceil(ml + word.start), W);
        const double end = std::min(std::floor(ml + word.start + word.length) + 1, W);
        if (first >= end) continue;
        ++ink[static_cast<std::size_t>(first)];
        --ink[static_cast<std::size_t>(end)];
      }
    }
    std::partial_sum(ink.begin(), ink.end(), ink.begin());
  };
  // No row number below a 32-bit height equals this value, so the first pixel fills `ink`.
  std::uint32_t inked_row = std::numeric_limits<std::uint32_t>::max();
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    // The row is rebuilt only when it changes. Any visiting order gives the right pixels, but row
    // by row is the cheap one, and since the callback rewrites the shared `ink`, pixels must be
    // computed one at a time.
    if (py != inked_row) {
      ink_row(y);
      inked_row = py;
    }
    if (ink[px] > 0) return rgb(46, 46, 52);
    if (const auto speck = specks.find((std::uint64_t{py} * width) + px); speck != specks.end()) {
      const std::uint8_t level = speck->second;
      return rgb(level, level, channel(0.97 * level));
    }
    // Distance from the centre along the farther axis, from 0 to 0.5, so the shading follows the
    // rectangular border. It starts at 0.34 and is full at 0.5, where 250 falls to 215.
    const double edge = std::max(std::abs((x / W) - 0.5), std::abs((y / H) - 0.5));
    const double e = std::min(std::max(edge - 0.34, 0.0) / 0.16, 1.0);
    const double f = std::fma(-0.14, e, 1.0);
    return rgb(channel(250 * f), channel(248 * f), channel(240 * f));
  }));
}

// All lengths are drawn whichever theme is chosen, so one seed gives the same layout and accent in
// light and dark. The painter settles the title bar first, then the sidebar, then the cards.
Result<std::string> screenshot(std::uint32_t width, std::uint32_t height, bool dark) {
  TRY(check_pixels(width, height, pixel_limit::kScreenshot));
  TarnRng rng;
  Rgba8 accent;
  accent.r = rng.random_byte();
  accent.g = rng.random_byte();
  accent.b = rng.random_byte();
  std::array<double, 9> menu{};
  for (double& length : menu) length = rng.real_in_range(0.35, 0.92);
  std::array<double, 6> titles{};
  std::array<double, 6> texts{};
  // Title and text lengths are drawn in pairs, card by card; splitting this into two loops would
  // change the picture a seed gives.
  for (std::size_t n = 0; n < 6; ++n) {
    titles[n] = rng.real_in_range(0.3, 0.95);
    texts[n] = rng.real_in_range(0.4, 1.0);
  }
  const Rgba8 content = dark ? rgb(24, 25, 30) : rgb(246, 247, 250);
  const Rgba8 sidebar = dark ? rgb(32, 34, 41) : rgb(255, 255, 255);
  const Rgba8 card = dark ? rgb(41, 44, 53) : rgb(239, 241, 246);
  const Rgba8 bars = dark ? rgb(176, 180, 192) : rgb(140, 146, 160);
  const Rgba8 title_bar = rgb(channel(sidebar.r * 0.94), channel(sidebar.g * 0.94), channel(sidebar.b * 0.94));
  constexpr std::array<Rgba8, 3> kButtons = {{{237, 106, 94, 255}, {244, 191, 79, 255}, {97, 197, 84, 255}}};
  constexpr std::array<double, 3> kButtonX = {0.55, 1.25, 1.95};
  constexpr std::array<double, 3> kLineFactor = {1, 0.84, 0.6799999999999999};

  const double W = width;
  const double H = height;
  const double tb = 0.055 * H;
  const double sw = 0.19 * W;
  const double cl = std::fma(W, 0.03, sw);
  const double cw = std::fma(-0.03, W, W - cl);
  const double cc = cw * 0.5;
  // The vertical units derive from the height below the title bar. At 800 pixels `tb` is 44, a
  // card row 210 and a sidebar entry 63.
  const double rh = (H - tb) / 3.6;
  const double ih = (H - tb) / 12;
  // Negative values become 0 instead of an invalid unsigned conversion, so a pixel just left of or
  // above the cards lands in the first one and is turned away by the bounds test further down.
  const auto index = [](double value) { return value > 0 ? static_cast<std::uint64_t>(std::floor(value)) : 0; };

  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    if (y < tb) {
      for (std::size_t k = 0; k < 3; ++k) {
        if (std::hypot(x - (kButtonX[k] * tb), y - (0.5 * tb)) <= 0.19 * tb) return kButtons[k];
      }
      return title_bar;
    }
    if (x < sw) {
      const std::uint64_t j = index((y - tb) / ih);
      // The sidebar has room for 12 entries but `menu` holds 9 lengths, so this test also guards
      // the array access.
      if (j <= 8) {
        double y0 = std::fma(static_cast<double>(j), ih, tb);
        y0 = std::fma(0.3, ih, y0);
        const double y1 = std::fma(0.34, ih, y0);
        const double x0 = 0.12 * sw;
        const double x1 = x0 + (menu[j] * 0.76 * sw);
        if (y0 <= y && y <= y1 && x0 <= x && x <= x1) return j == 1 ? accent : bars;
      }
      return sidebar;
    }
    const std::uint64_t k = index((x - cl) / cc);
    // Rows are counted from 0.2 of a row below the title bar, matching the 0.2 in `y0`. At a
    // height of 800 the first card spans 86 to 241.4.
    const std::uint64_t j = index(std::fma(-0.2, rh, y - tb) / rh);
    if (k > 1 || j > 2) return content;
    // Two cards to a row: column 1 of row 2 is card 5, the last in both arrays, which the test
    // above guarantees.
    const std::size_t n = k + (2 * j);
    const double kd = static_cast<double>(k);
    const double x0 = std::fma(0.04, cc, std::fma(kd, cc, cl));
    const double x1 = std::fma(-0.04, cc, std::fma(kd + 1, cc, cl));
    const double y0 = std::fma(static_cast<double>(j) + 0.2, rh, tb);
    const double y1 = std::fma(0.74, rh, y0);
    if (!(x0 <= x && x <= x1 && y0 <= y && y <= y1)) return content;
    const double cwid = x1 - x0;
    const double tx = std::fma(0.09, cwid, x0);
    const double title_top = std::fma(0.12, rh, y0);
    const double title_bottom = std::fma(0.1, rh, title_top);
    if (title_top <= y && y <= title_bottom && x <= (cwid * 0.82 * titles[n]) + tx) return accent;
    const double lb = std::fma(0.34, rh, y0);
    // The bands start at 0.34, 0.47 and 0.60 of a row and are 0.06 high, so the last ends at 0.66,
    // inside the card's 0.74.
    for (std::size_t m = 0; m < 3; ++m) {
      const double band_top = lb + (static_cast<double>(m) * rh * 0.13);
      const double band_bottom = std::fma(0.06, rh, band_top);
      if (band_top <= y && y <= band_bottom && x <= (texts[n] * (cwid * 0.8) * kLineFactor[m]) + tx) return bars;
    }
    return card;
  }));
}

Result<std::string> street_map(std::uint32_t width, std::uint32_t height) {
  TRY(check_pixels(width, height, pixel_limit::kStreetMap));
  const double W = width;
  const double H = height;
  TarnRng rng;
  struct Road {
    double position, width;
  };
  // Draws 5 to 9 roads, each as position and then width. The vertical roads must be drawn before
  // the horizontal ones to keep a seed's picture.
  const auto roads = [&](double extent) {
    std::vector<Road> list;
    const std::uint64_t count = 5 + rng.random_range(5);
    for (std::uint64_t i = 0; i < count; ++i) {
      const double position = extent * rng.real_in_range(0.05, 0.95);
      const double road_width = rng.real_in_range(2, 7);
      list.push_back({position, road_width});
    }
    return list;
  };
  const std::vector<Road> vertical = roads(W);
  const std::vector<Road> horizontal = roads(H);
  const double base = W * rng.real_in_range(0.25, 0.75);
  // Serves as half the river's width and, doubled, as its swing. Even at the extremes the banks
  // stay between 0.07 and 0.93 of the width.
  const double amplitude = W * rng.real_in_range(0.03, 0.06);
  const double phase = rng.real_in_range(0, kTau);
  const double block_w = W / 9;
  const double block_h = H / 9;
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    const double s = std::fma((y / H) * kTau, 1.4, phase);
    const double river = std::fma(amplitude * 2, std::sin(s), base);
    // Tested before the roads, so the river cuts through them.
    if (std::abs(x - river) <= amplitude) return rgb(146, 190, 214);
    for (const Road& road : vertical) {
      if (std::abs(x - road.position) <= road.width * 0.5) return rgb(252, 252, 250);
    }
    for (const Road& road : horizontal) {
      if (std::abs(y - road.position) <= road.width * 0.5) return rgb(252, 252, 250);
    }
    const auto bx = static_cast<std::uint32_t>(std::floor(x / block_w));
    const auto by = static_cast<std::uint32_t>(std::floor(y / block_h));
    // Green blocks lie on the diagonals where the two indices add up to 0, 7 or 14, which is 12
    // cells of the 9 × 9 grid.
    return (bx + by) % 7 == 0 ? rgb(203, 224, 194) : rgb(233, 231, 226);
  }));
}

Result<std::string> blueprint(std::uint32_t width, std::uint32_t height) {
  TRY(check_pixels(width, height, pixel_limit::kBlueprint));
  const double W = width;
  const double H = height;
  // The grid step comes from the width alone and serves both axes, so the cells are square: a
  // width of 800 gives lines every 20 pixels and stronger ones every 100.
  const double l = W / 40;
  TarnRng rng;
  const double x0 = W * rng.real_in_range(0.14, 0.26);
  const double y0 = H * rng.real_in_range(0.16, 0.28);
  // The extents keep the outline inside the picture: its right edge is at most 0.88 of the width
  // and its bottom 0.83 of the height.
  const double x1 = x0 + (W * rng.real_in_range(0.42, 0.62));
  const double y1 = y0 + (H * rng.real_in_range(0.36, 0.55));
  const double above = std::fma(-1.4, l, y0);
  const double left = std::fma(-1.4, l, x0);
  return encode_png(paint_rgba(width, height, [&](std::uint32_t px, std::uint32_t py) {
    const double x = px;
    const double y = py;
    const bool inside = x0 <= x && x <= x1 && y0 <= y && y <= y1;
    if (inside &&
        (std::abs(x - x0) < 1.4 || std::abs(x - x1) < 1.4 || std::abs(y - y0) < 1.4 || std::abs(y - y1) < 1.4)) {
      return rgb(245, 250, 255);
    }
    // Two thin lines run parallel to the top and left walls, 1.4 grid steps outside them and
    // exactly as long as the wall they follow.
    if ((x0 <= x && x <= x1 && std::abs(y - above) < 0.8) || (y0 <= y && y <= y1 && std::abs(x - left) < 0.8)) {
      return rgb(190, 214, 240);
    }
    // The strong lines come first, because every fifth line also satisfies the test for the fine
    // grid.
    if (std::fmod(y, 5 * l) < 0.9 || std::fmod(x, 5 * l) < 0.9) return rgb(58, 104, 166);
    if (std::fmod(y, l) < 0.7 || std::fmod(x, l) < 0.7) return rgb(38, 80, 138);
    return rgb(22, 62, 116);
  }));
}

}  // namespace tarnwhisk::fake_data::image
