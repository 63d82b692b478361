// The sans-serif TrueType font drawn into images, embedded in the module when it is built: nothing is looked up at run
// time. Its licence is in licenses/.
//
// A text is laid out on one line with the font's advances and kerning. Its size s is the height in pixels from the
// font's ascender to its descender (not the em), across and down; (x, y) is the top left of the line box, so the
// baseline lies s × ascender / (ascender − descender) below y. Each glyph's coverage c blends the colour into the
// pixel as (1 − c) × pixel + c × colour, and whatever falls outside the canvas is clipped.

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fake_data/image/canvas.h"

namespace tarnwhisk::fake_data::image {

// The bytes of the font file.
std::span<const std::uint8_t> embedded_font();

// Draws `text` (UTF-8) at size `size`; returns false, drawing nothing, when the font cannot be read. A size that is
// not a positive number, or one above 8192 pixels, draws nothing.
bool draw_text(Canvas& canvas, std::string_view text, float size, std::int32_t x, std::int32_t y, Rgba8 colour);

// The width in pixels that `draw_text` advances over `text` at `size`, without kerning; 0 when the font cannot be
// read.
float text_advance(std::string_view text, float size);

// A computed position as a whole pixel: truncated toward zero, saturating at the 32-bit range; NaN gives 0.
std::int32_t pixel_position(double value);

}  // namespace tarnwhisk::fake_data::image
