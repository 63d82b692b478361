// Drawing sample images: every kind, in the shape and with the parameters that cost it most, encoding included, must
// draw its largest picture on one thread as fast as 20 million pixels a second draw 2^26: a kind with the full pixel
// limit at that rate, a kind with a smaller limit at the rate that limit allows. So no picture holds a worker for
// minutes.

#include <cstdint>
#include <functional>
#include <string_view>

#include "bench/native/measure.h"
#include "fake_data/image/canvas.h"
#include "fake_data/image/procedural.h"
#include "fake_data/image/raster.h"
#include "fake_data/rng.h"

using namespace tarnwhisk;
using namespace tarnwhisk::fake_data::image;

namespace {

constexpr std::uint32_t kSide = 1024;
constexpr double kPixelsASecond = 20e6;

struct Kind {
  std::string_view name;
  std::uint64_t limit;
  std::function<Result<std::string>(std::uint32_t side)> draw;
};

}  // namespace

int main() {
  fake_data::set_seed(42);
  const Kind kinds[] = {
      {"png", pixel_limit::kSolid, [](std::uint32_t s) { return fake_png(s, s, "#336699"); }},
      {"jpeg", pixel_limit::kSolid, [](std::uint32_t s) { return fake_jpeg(s, s, "#336699", 100); }},
      {"text", pixel_limit::kText,
       [](std::uint32_t s) { return fake_image_with_text({.text = "Sample", .width = s, .height = s}); }},
      {"placeholder", pixel_limit::kText, [](std::uint32_t s) { return fake_placeholder(s, s, {}, {}, {}); }},
      {"avatar", pixel_limit::kText, [](std::uint32_t s) { return fake_avatar("AB", s, {}, {}); }},
      {"gradient", pixel_limit::kGradient,
       [](std::uint32_t s) { return fake_image_gradient(s, s, {}, {}, "diagonal"); }},
      {"stripes", pixel_limit::kStripes, [](std::uint32_t s) { return fake_image_stripes(s, s, {}, {}, 1, {}); }},
      {"noise", pixel_limit::kNoise, [](std::uint32_t s) { return fake_image_noise(s, s, true); }},
      {"checkerboard", pixel_limit::kCheckerboard,
       [](std::uint32_t s) { return fake_image_checkerboard(s, s, {}, {}, 1); }},
      {"photo", pixel_limit::kPhoto, [](std::uint32_t s) { return fake_image_photo(s, s); }},
      {"plasma", pixel_limit::kPlasma, [](std::uint32_t s) { return plasma(s, s, 8, "#336699"); }},
      {"mesh", pixel_limit::kMesh, [](std::uint32_t s) { return mesh(s, s); }},
      {"heatmap", pixel_limit::kHeatmap, [](std::uint32_t s) { return heatmap(s, s, 128, 128); }},
      // A waveform's shape: long and low, which costs it more than a square.
      {"waveform", pixel_limit::kWaveform, [](std::uint32_t s) { return waveform(s * 16, s / 16, {}); }},
      {"chart", pixel_limit::kChart, [](std::uint32_t s) { return chart(s, s, "area", 10'000, {}); }},
      {"qr", pixel_limit::kQr, [](std::uint32_t s) { return qr(s, 81); }},
      {"barcode", pixel_limit::kBarcode, [](std::uint32_t s) { return barcode(s, s, 24); }},
      {"identicon", pixel_limit::kIdenticon, [](std::uint32_t s) { return identicon({}, s, 12); }},
      // A page eight pixels high, each of whose rows crosses over a thousand of its lines.
      {"scan", pixel_limit::kScan, [](std::uint32_t s) { return scan(s * (s / 8), 8, 10'000); }},
      {"screenshot", pixel_limit::kScreenshot, [](std::uint32_t s) { return screenshot(s, s, true); }},
      {"map", pixel_limit::kStreetMap, [](std::uint32_t s) { return street_map(s, s); }},
      {"blueprint", pixel_limit::kBlueprint, [](std::uint32_t s) { return blueprint(s, s); }},
  };
  for (const Kind& kind : kinds) {
    const double seconds = bench::best_seconds([&] { bench::keep(kind.draw(kSide)); });
    const double share = static_cast<double>(kind.limit) / static_cast<double>(kMaxPixels);
    bench::report(fmt::format("image {} (at most {} pixels): pixels a second on one thread", kind.name, kind.limit),
                  static_cast<double>(kSide) * kSide / seconds, bench::Bound::AtLeast, kPixelsASecond * share);
  }
}
