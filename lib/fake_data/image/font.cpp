/*
 * Renders one line of text into a canvas with FreeType, using a font linked into the module, and
 * measures text with the same font. Each drawing or measuring call opens its own `Face`, scales
 * it, walks the text character by character and releases everything on return, so calls share no
 * FreeType state. Drawing keeps a fractional pen position, to which kerning and advances are
 * added, and passes each rendered glyph to `blend`. Measuring sums unscaled advances and converts
 * them to pixels.
 */
#include "fake_data/image/font.h"

#include <cmath>
#include <limits>
#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "support/unicode.h"

// The font file, placed in the read-only data of the module by the assembler.
__asm__(
    ".section .rodata\n"
    ".balign 16\n"
    ".global tarnwhisk_font_begin\n"
    ".hidden tarnwhisk_font_begin\n"
    "tarnwhisk_font_begin:\n"
    ".incbin \"" TARNWHISK_FONT_PATH
    "\"\n"
    ".global tarnwhisk_font_end\n"
    ".hidden tarnwhisk_font_end\n"
    "tarnwhisk_font_end:\n"
    ".previous\n");

// Declared as arrays so that the names stand for the addresses of the two labels; their distance
// is the font's length.
extern "C" const std::uint8_t tarnwhisk_font_begin[];
extern "C" const std::uint8_t tarnwhisk_font_end[];

namespace tarnwhisk::fake_data::image {

namespace {

constexpr float kMaxSize = 8192;

// One FreeType library and face for one call; both are released with it.
class Face {
 public:
  Face() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    const std::span<const std::uint8_t> font = embedded_font();
    // FreeType reads from this memory without copying it, so the bytes must outlive the face; as
    // static data they do. Any failure leaves `face_` null, which `ok` reports.
    if (FT_New_Memory_Face(library_, font.data(), static_cast<FT_Long>(font.size()), 0, &face_) != 0) face_ = nullptr;
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    // The face goes first, because releasing the library also destroys the faces that belong to
    // it.
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // Scales the face so that ascender to descender spans `size` pixels; returns the pixels per font unit.
  std::optional<double> set_size(float size) {
    // The negated comparison rejects NaN along with zero and negative sizes.
    if (face_ == nullptr || !(size > 0) || size > kMaxSize) return std::nullopt;
    const double span = static_cast<double>(face_->ascender) - static_cast<double>(face_->descender);
    if (!(span > 0)) return std::nullopt;
    const double scale = static_cast<double>(size) / span;
    // FreeType scales by the em, so the requested height is converted. With ascender 1900,
    // descender −500 and 2048 units per em, size 24 gives scale 0.01 and an em of 20.48 pixels,
    // passed as 1311 in 64ths. At 72 dpi a point equals a pixel.
    const double em = scale * face_->units_per_EM;
    if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72) != 0) return std::nullopt;
    return scale;
  }

  FT_Face get() const { return face_; }
  bool ok() const { return face_ != nullptr; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Positions are signed and 64 bits wide because a glyph may start left of or above the canvas;
// clipping is done per pixel. Only the three colour bytes change: the canvas keeps its alpha, and
// `colour.a` is not used.
void blend(Canvas& canvas, const FT_Bitmap& bitmap, std::int64_t left, std::int64_t top, Rgba8 colour) {
  for (unsigned row = 0; row < bitmap.rows; ++row) {
    const std::int64_t y = top + row;
    if (y < 0 || y >= canvas.height) continue;
    for (unsigned column = 0; column < bitmap.width; ++column) {
      const std::int64_t x = left + column;
      if (x < 0 || x >= canvas.width) continue;
      const float coverage =
          static_cast<float>(bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + column]) / 255.0F;
      if (coverage <= 0) continue;
      std::uint8_t* pixel = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      const std::uint8_t ink[3] = {colour.r, colour.g, colour.b};
      for (int k = 0; k < 3; ++k) {
        // With a glyph byte of 51 the coverage is 0.2, so ink 201 over pixel 100 gives 80 + 40.2,
        // stored as 120.
        const float mixed =
            ((1.0F - coverage) * static_cast<float>(pixel[k])) + (coverage * static_cast<float>(ink[k]));
        pixel[k] = channel(mixed);
      }
    }
  }
}

}  // namespace

std::span<const std::uint8_t> embedded_font() {
  return {tarnwhisk_font_begin, static_cast<std::size_t>(tarnwhisk_font_end - tarnwhisk_font_begin)};
}

std::int32_t pixel_position(double value) {
  // NaN and out-of-range values are handled before the cast, whose result would otherwise be
  // undefined.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

bool draw_text(Canvas& canvas, std::string_view text, float size, std::int32_t x, std::int32_t y, Rgba8 colour) {
  Face face;
  if (!face.ok()) return false;
  const std::optional<double> scale = face.set_size(size);
  // A rejected size still returns true: false is kept for a font that cannot be opened.
  if (!scale) return true;
  FT_Face ft = face.get();
  // `y` is the top of the line: with y = 10, scale 0.01 and ascender 1900 the baseline lies at 29.
  const double baseline = static_cast<double>(y) + (*scale * ft->ascender);
  double pen = x;
  FT_UInt previous = 0;
  const bool kerning = FT_HAS_KERNING(ft);
  std::size_t position = 0;
  // Whatever starts beyond the right edge or lies wholly above or below the canvas is clipped away: not rendered.
  const bool rows_visible = static_cast<double>(y) < canvas.height && static_cast<double>(y) + size > 0;
  while (rows_visible && position < text.size() && pen < static_cast<double>(canvas.width)) {
    // The loop relies on this call moving `position` forward, also for a glyph that is skipped
    // below.
    const char32_t character = support::next_char(text, position);
    const FT_UInt glyph = FT_Get_Char_Index(ft, character);
    // Glyph 0 stands for a character the font lacks, so no kerning is applied on either side of
    // it.
    if (kerning && previous != 0 && glyph != 0) {
      FT_Vector delta;
      if (FT_Get_Kerning(ft, previous, glyph, FT_KERNING_UNFITTED, &delta) == 0)
        pen += static_cast<double>(delta.x) / 64.0;
    }
    previous = glyph;
    const double origin = std::floor(pen);
    // The whole part of the pen places the bitmap and the rest shifts the outline: pen 10.25 gives
    // origin 10 and a shift of 16 64ths. It must be set before `FT_Load_Glyph`, which applies it.
    FT_Vector shift{static_cast<FT_Pos>(std::lround((pen - origin) * 64)), 0};
    FT_Set_Transform(ft, nullptr, &shift);
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
    const FT_GlyphSlot slot = ft->glyph;
    const auto left = static_cast<std::int64_t>(origin) + slot->bitmap_left;
    // `bitmap_top` counts upwards from the baseline while canvas rows count downwards, hence the
    // subtraction.
    const auto top = static_cast<std::int64_t>(std::floor(baseline)) - slot->bitmap_top;
    // The slot is reused by the next load, so the bitmap has to be blended now.
    blend(canvas, slot->bitmap, left, top, colour);
    // The advance is a 16.16 fixed-point number of pixels, not rounded to whole ones, so spacing
    // errors do not build up along the line.
    pen += static_cast<double>(slot->linearHoriAdvance) / 65536.0;
  }
  return true;
}

float text_advance(std::string_view text, float size) {
  Face face;
  if (!face.ok()) return 0;
  const std::optional<double> scale = face.set_size(size);
  if (!scale) return 0;
  float width = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const char32_t character = support::next_char(text, position);
    FT_Fixed advance = 0;
    if (FT_Get_Advance(face.get(), FT_Get_Char_Index(face.get(), character), FT_LOAD_NO_SCALE, &advance) == 0) {
      // Advances come in font units: 1200 units at size 24, with 2400 units from ascender to
      // descender, add 12 pixels. A glyph whose advance cannot be read adds nothing.
      width += static_cast<float>(advance) * size / static_cast<float>(face.get()->ascender - face.get()->descender);
    }
  }
  return width;
}

}  // namespace tarnwhisk::fake_data::image
