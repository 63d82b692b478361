/*
 * Checks the picture generators by decoding what they return and reading sizes, pixels, error
 * texts and the position of the random stream. The generators hand back base64 text in a Result;
 * decoded turns it into a Canvas, which pixel and pixel_digest read. The generators and a local
 * TarnRng draw from one shared stream. A test that counts draws therefore seeds, runs a generator
 * and notes the next draw, then seeds again and replays the expected draws by hand.
 */
#include <string>

#include "fake_data/image/codec.h"
#include "fake_data/image/color.h"
#include "fake_data/image/procedural.h"
#include "fake_data/image/raster.h"
#include "fake_data/rng.h"
#include "support/base64.h"
#include "support/hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::fake_data::image {
namespace {

// Unwraps twice, once for the generator's own failure and once for the base64 text. The parameter
// is const, so the inner unwrap is given a copy. Bytes that decode_picture cannot read end the
// test with an exception.
Canvas decoded(const Result<std::string>& text) {
  const std::string file = unwrap(support::base64_decode(unwrap(Result<std::string>(text))));
  std::optional<Canvas> canvas = decode_picture(file);
  if (!canvas) throw std::runtime_error("not a picture");
  return *std::move(canvas);
}

// Pins a seeded picture pixel for pixel, whatever the encoder makes of it.
std::uint64_t pixel_digest(const Canvas& canvas) {
  // The hash covers the pixel bytes alone. Width and height are left out, so canvases of different
  // shape with the same bytes share a digest.
  return support::fnv1a64({reinterpret_cast<const char*>(canvas.pixels.data()), canvas.pixels.size()});
}

Rgb8 pixel(Canvas& canvas, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = canvas.at(x, y);
  return {p[0], p[1], p[2]};
}

// The lenient reader drops leading # signs and reads three pairs of hex digits separately. A pair
// that is short or not hex becomes 0 and leaves its neighbours alone: #F80 gives F8 = 248, then a
// lone 0, then nothing. A sign is no digit here, so +F8000 splits into +F = 0, 80 = 128 and 00 =
// 0.
TEST(Colours, TheLenientReaderFallsBackPerComponent) {
  const struct {
    std::string_view text;
    Rgba8 colour;
  } cases[] = {{"#FF8000", {255, 128, 0, 255}},
               {"FF8000", {255, 128, 0, 255}},
               {"##FF8000", {255, 128, 0, 255}},
               {"#FFF", {255, 0, 0, 255}},
               {"#F80", {248, 0, 0, 255}},
               {"#GG8000", {0, 128, 0, 255}},
               {"", {0, 0, 0, 255}},
               {"#F", {0, 0, 0, 255}},
               {"+F8000", {0, 128, 0, 255}}};
  for (const auto& c : cases) EXPECT_EQ(parse_color(c.text), c.colour) << c.text;
}

// The strict reader wants a # and then three or six characters; the other forms tried at the end
// give a random colour. Three characters are doubled, so a becomes aa = 170. A component it cannot
// read becomes 128. Unlike the lenient reader it takes a leading plus: +f is 15, but f+ and ++ are
// unreadable, so the + of #+ab gives 128.
TEST(Colours, TheStrictReaderDrawsOnlyWhenItCannotRead) {
  set_seed(7);
  EXPECT_EQ(parse_color_or_random("#abc"), (Rgb8{170, 187, 204}));
  EXPECT_EQ(parse_color_or_random("#abz"), (Rgb8{170, 187, 128}));
  EXPECT_EQ(parse_color_or_random("#4ECDC4"), (Rgb8{0x4E, 0xCD, 0xC4}));
  EXPECT_EQ(parse_color_or_random("#+f+F+0"), (Rgb8{15, 15, 0}));
  EXPECT_EQ(parse_color_or_random("#f+++a-"), (Rgb8{128, 128, 128}));
  EXPECT_EQ(parse_color_or_random("#+ab"), (Rgb8{128, 170, 187}));
  // Nothing above has drawn: the next three draws make the random colour.
  TarnRng rng;
  set_seed(7);
  // A braced list evaluates its entries from left to right, so the draws land in red, green, blue
  // order. Each cast keeps the low 8 bits of a 32-bit draw.
  const Rgb8 expected{static_cast<std::uint8_t>(rng.next_u32()), static_cast<std::uint8_t>(rng.next_u32()),
                      static_cast<std::uint8_t>(rng.next_u32())};
  for (const std::optional<std::string_view> text :
       {std::optional<std::string_view>("abcdef"), std::optional<std::string_view>("#abcd"),
        std::optional<std::string_view>()}) {
    set_seed(7);
    EXPECT_EQ(parse_color_or_random(text), expected);
  }
}

TEST(Raster, SolidImagesHaveTheirSizeAndRefuseASideOfZero) {
  Canvas png = decoded(fake_png(std::nullopt, std::nullopt, "#00ff00"));
  EXPECT_EQ(png.width, 800U);
  EXPECT_EQ(png.height, 600U);
  EXPECT_EQ(pixel(png, 799, 599), (Rgb8{0, 255, 0}));
  EXPECT_EQ(unwrap(fake_png(0, 10, "#000")), "");
  EXPECT_EQ(unwrap(fake_jpeg(0, 10, "#000", 85)), "");
  EXPECT_EQ(unwrap(fake_image_gradient(0, UINT32_MAX, std::nullopt, std::nullopt, std::nullopt)), "");
  // A side may pass a million pixels, within the pixel limit.
  EXPECT_EQ(decoded(fake_image_gradient(1'000'001, 2, std::nullopt, std::nullopt, std::nullopt)).width, 1'000'001U);
  const std::string jpeg = unwrap(support::base64_decode(unwrap(fake_jpeg(16, 8, "#ff0000", 0))));
  EXPECT_TRUE(jpeg.starts_with("\xff\xd8\xff"));
}

// The count has to be multiplied in 64 bits: 65536 x 65536 is 4294967296, which wraps to 0 in 32
// bits and would pass the limit. UINT32_MAX squared still fits 64 bits. The other cases lie one
// column past their limit, such as 2049 x 2048 against 2048 x 2048 = 4194304.
TEST(Raster, ImagesBeyondTheirKindsPixelLimitFailBeforeAllocating) {
  const struct {
    Result<std::string> image;
    std::string_view message;
  } cases[] = {
      {fake_png(65536, 65536, {}), "pixel count 4294967296 is too large (at most 67108864)"},
      {fake_image_noise(2049, 2048, false), "pixel count 4196352 is too large (at most 4194304)"},
      {fake_image_photo(4097, 4096), "pixel count 16781312 is too large (at most 16777216)"},
      {plasma(1025, 1024, 4, std::nullopt), "pixel count 1049600 is too large (at most 1048576)"},
      {plasma(UINT32_MAX, UINT32_MAX, 4, std::nullopt),
       "pixel count 18446744065119617025 is too large (at most 1048576)"},
      {scan(4097, 4096, {}), "pixel count 16781312 is too large (at most 16777216)"},
      {fake_placeholder(8193, 4096, {}, {}, {}), "pixel count 33558528 is too large (at most 33554432)"},
      {waveform(33554433, 1, {}), "pixel count 33554433 is too large (at most 33554432)"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.image), c.message);
}

TEST(Raster, GradientStripesAndCheckerboardFollowTheirRules) {
  // The blend position is x divided by the width, not by the last index: pixel 1 of 2 lies at 0.5,
  // and 255 x 0.5 = 127.5 rounds to 128.
  Canvas gradient = decoded(fake_image_gradient(2, 1, "#000000", "#FFFFFF", std::nullopt));
  EXPECT_EQ(pixel(gradient, 0, 0), (Rgb8{0, 0, 0}));
  EXPECT_EQ(pixel(gradient, 1, 0), (Rgb8{128, 128, 128}));
  // Direction names are matched with their case, so this one does not select the vertical blend,
  // which would have made row 3 differ from row 0.
  Canvas capital = decoded(fake_image_gradient(4, 4, "#000000", "#FFFFFF", "Vertical"));
  EXPECT_EQ(pixel(capital, 0, 3), pixel(capital, 0, 0));

  Canvas stripes = decoded(fake_image_stripes(400, 300, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_EQ(pixel(stripes, 0, 0), (Rgb8{255, 0, 0}));
  EXPECT_EQ(pixel(stripes, 0, 20), (Rgb8{0, 0, 255}));
  EXPECT_EQ(pixel(stripes, 0, 299), (Rgb8{255, 0, 0}));  // band 14, the fifteenth
  // A stripe width or square size of 0 acts as 1.
  Canvas thin = decoded(fake_image_stripes(2, 3, "#000000", "#FFFFFF", 0, "vertical"));
  EXPECT_EQ(pixel(thin, 1, 2), (Rgb8{255, 255, 255}));
  Canvas squares = decoded(fake_image_checkerboard(40, 40, std::nullopt, std::nullopt, 20));
  EXPECT_EQ(pixel(squares, 0, 0), (Rgb8{0, 0, 0}));
  // The colour follows the parity of the square's column plus row: (39, 39) lies in square (1, 1),
  // sum 2, like (0, 0), while (20, 0) lies in square (1, 0), sum 1.
  EXPECT_EQ(pixel(squares, 39, 39), (Rgb8{0, 0, 0}));
  EXPECT_EQ(pixel(squares, 20, 0), (Rgb8{255, 255, 255}));
  Canvas single = decoded(fake_image_checkerboard(2, 2, std::nullopt, std::nullopt, 0));
  EXPECT_EQ(pixel(single, 1, 0), (Rgb8{255, 255, 255}));
}

TEST(Raster, TextImagesDrawTheTextAndTheSizeLabel) {
  Canvas image = decoded(fake_image_with_text({}));
  EXPECT_EQ(image.width, 400U);
  EXPECT_EQ(pixel(image, 0, 0), (Rgb8{204, 204, 204}));
  const auto inked = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = x0; x < x1; ++x) {
        if (pixel(image, x, y) != Rgb8{204, 204, 204}) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(150, 138, 260, 162));  // "Sample Image" at (160, 138), 24 pixels high
  EXPECT_TRUE(inked(10, 275, 60, 289));    // the label at (10, 275)
  EXPECT_FALSE(inked(300, 200, 400, 270));
  // An image lower than the label's offset still draws and keeps its size.
  Canvas low = decoded(fake_image_with_text({.text = "x", .width = 30, .height = 12}));
  EXPECT_EQ(low.height, 12U);
}

TEST(Raster, AnAvatarDrawsItsPaletteColourOnlyWithoutABackground) {
  set_seed(3);
  Canvas drawn = decoded(fake_avatar(std::nullopt, 64, std::nullopt, std::nullopt));
  EXPECT_EQ(drawn.width, 64U);
  EXPECT_EQ(drawn.height, 64U);
  TarnRng rng;
  const std::uint32_t after = rng.next_u32();
  set_seed(3);
  // Replays the palette draw with a range draw and not with next_u32, because a range draw can
  // take a second step of the stream.
  rng.random_range(7);
  EXPECT_EQ(rng.next_u32(), after);
  // With a background the first draw is still there.
  set_seed(3);
  const std::uint32_t first = rng.next_u32();
  set_seed(3);
  Canvas given = decoded(fake_avatar("AB", 64, "#FFFFFF", std::nullopt));
  EXPECT_EQ(rng.next_u32(), first);
  // The size label "64x64" sits in rows 39 to 53, below the initials.
  const auto inked = [&](std::uint32_t y0, std::uint32_t y1) {
    for (std::uint32_t y = y0; y < y1; ++y) {
      for (std::uint32_t x = 0; x < 64; ++x) {
        if (pixel(given, x, y) != Rgb8{255, 255, 255}) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(42, 51));
  EXPECT_FALSE(inked(54, 64));
}

TEST(Raster, NoiseTakesOneDrawAPixelOrThree) {
  TarnRng rng;
  set_seed(5);
  decoded(fake_image_noise(2, 2, false));
  const std::uint32_t after_grey = rng.next_u32();
  set_seed(5);
  for (int i = 0; i < 4; ++i) rng.next_u32();
  EXPECT_EQ(rng.next_u32(), after_grey);
  set_seed(5);
  decoded(fake_image_noise(2, 2, true));
  const std::uint32_t after_colour = rng.next_u32();
  set_seed(5);
  for (int i = 0; i < 12; ++i) rng.next_u32();
  EXPECT_EQ(rng.next_u32(), after_colour);
}

TEST(Raster, OneSeedGivesOnePhotograph) {
  set_seed(11);
  const std::string first = unwrap(fake_image_photo(4, 4));
  set_seed(11);
  EXPECT_EQ(unwrap(fake_image_photo(4, 4)), first);
  Canvas photo = decoded(Result<std::string>(first));
  // The request was for 4 by 4; both sides have been raised to 8.
  EXPECT_EQ(photo.width, 8U);
  EXPECT_EQ(photo.height, 8U);

  // The top left corner is the top colour of the sky, far from the sun's glow: three scene draws and twelve hill
  // draws come first, then one index below 50, 60 and 60 for its channels.
  TarnRng rng;
  set_seed(11);
  for (int i = 0; i < 15; ++i) rng.next_u64();
  // Separate statements fix the order of the three draws. The sums fit a byte: at most 69, 129 and
  // 209.
  const auto red = static_cast<std::uint8_t>(20 + rng.random_range(50));
  const auto green = static_cast<std::uint8_t>(70 + rng.random_range(60));
  const auto blue = static_cast<std::uint8_t>(150 + rng.random_range(60));
  set_seed(11);
  Canvas scene = decoded(fake_image_photo(200, 100));
  EXPECT_EQ(pixel(scene, 0, 0), (Rgb8{red, green, blue}));
  // Every pixel of the scene, so that drawing it faster cannot draw it otherwise.
  EXPECT_EQ(pixel_digest(scene), 0x9df80af30b486729U);
}

TEST(Procedural, MarksKeepTheirShapes) {
  // Finders in three corners of a code of one pixel a module.
  Canvas code = decoded(qr(21, 21));
  // A finder is a dark ring, a light ring and a dark centre; these three points touch one of each.
  EXPECT_EQ(pixel(code, 0, 0), (Rgb8{17, 17, 17}));
  EXPECT_EQ(pixel(code, 1, 1), (Rgb8{255, 255, 255}));
  EXPECT_EQ(pixel(code, 3, 3), (Rgb8{17, 17, 17}));
  EXPECT_EQ(pixel(code, 20, 0), (Rgb8{17, 17, 17}));
  EXPECT_EQ(pixel(code, 0, 20), (Rgb8{17, 17, 17}));
  // One seed text, one identicon, mirrored left to right.
  const std::string once = unwrap(identicon("ada", 50, 5));
  EXPECT_EQ(unwrap(identicon("ada", 50, 5)), once);
  Canvas icon = decoded(Result<std::string>(once));
  // Five cells across 50 pixels are 10 pixels each, so x = 5 lies in the first column and x = 45
  // in the last. The inner columns are not compared.
  for (std::uint32_t y = 0; y < 50; y += 10) EXPECT_EQ(pixel(icon, 5, y), pixel(icon, 45, y));
  // A scan without a given line count draws it first; a map and a blueprint have their background.
  EXPECT_EQ(error_of(scan(40, 40, 20'000)), "lines 20000 is too large (at most 10000)");
  Canvas plan = decoded(blueprint(720, 520));
  EXPECT_EQ(pixel(plan, 719, 519), (Rgb8{22, 62, 116}));
}

TEST(Procedural, OneSeedGivesTheSamePixels) {
  // Each generator takes up the stream where the one before it stopped, so the order of these
  // calls must be the same in both runs.
  const auto all = [] {
    std::string joined;
    joined += unwrap(plasma(64, 48, 4, std::nullopt));
    joined += unwrap(mesh(16, 16));
    joined += unwrap(heatmap(64, 40, 16, 10));
    joined += unwrap(waveform(80, 20, std::nullopt));
    joined += unwrap(chart(72, 36, "area", std::nullopt, std::nullopt));
    joined += unwrap(barcode(120, 40, 12));
    joined += unwrap(scan(62, 87, std::nullopt));
    joined += unwrap(screenshot(200, 128, true));
    joined += unwrap(street_map(64, 64));
    return joined;
  };
  set_seed(99);
  const std::string first = all();
  set_seed(99);
  EXPECT_EQ(all(), first);
  // A thin page of many lines, each row crossing about a hundred of them.
  set_seed(99);
  // Two runs of the same code would agree even after a change in the drawing; the fixed digest
  // does not.
  EXPECT_EQ(pixel_digest(decoded(scan(300, 6, 500))), 0xc9ad88a7ca37605eU);
}

}  // namespace
}  // namespace tarnwhisk::fake_data::image
