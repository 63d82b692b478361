// Pictures computed pixel by pixel from a few random parameters: textures (plasma, mesh, heatmap, waveform), data
// graphics and marks (chart, QR-like code, barcode, identicon) and mock-ups (scanned page, screenshot, street map,
// blueprint). The parameters are drawn from `TarnRng` before the pass over the pixels, in the order each function
// documents, so one seed gives one picture. Sizes are final here: callers apply defaults and clamps. Each answers the
// base64 text of an RGBA PNG, or fails before allocating beyond the pixel limit.
//
// Arithmetic is in double precision with fused multiply-adds where the formulas call for them, so that the pictures
// do not depend on what the compiler contracts.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::fake_data::image {

using Colour = std::optional<std::string_view>;

// A tint is drawn (or read) first, only when `color` is given; then 12 × octaves phases.
Result<std::string> plasma(std::uint32_t width, std::uint32_t height, std::uint32_t octaves, Colour color);
// Twelve random bytes: the four corners, top left to bottom right.
Result<std::string> mesh(std::uint32_t width, std::uint32_t height);
Result<std::string> heatmap(std::uint32_t width, std::uint32_t height, std::uint32_t columns, std::uint32_t rows);
Result<std::string> waveform(std::uint32_t width, std::uint32_t height, Colour color);

// `points` absent: 5 to 11, drawn first. "line" and "area" draw those; every other kind bars.
Result<std::string> chart(std::uint32_t width, std::uint32_t height, std::string_view kind,
                          std::optional<std::uint32_t> points, Colour color);
Result<std::string> qr(std::uint32_t size, std::uint32_t modules);
Result<std::string> barcode(std::uint32_t width, std::uint32_t height, std::uint32_t digits);
// With a seed text the pattern is its hash and nothing is drawn.
Result<std::string> identicon(std::optional<std::string_view> seed, std::uint32_t size, std::uint32_t cells);

// `lines` absent: 28 to 43, drawn first. At most 10,000 lines.
Result<std::string> scan(std::uint32_t width, std::uint32_t height, std::optional<std::uint32_t> lines);
Result<std::string> screenshot(std::uint32_t width, std::uint32_t height, bool dark);
Result<std::string> street_map(std::uint32_t width, std::uint32_t height);
Result<std::string> blueprint(std::uint32_t width, std::uint32_t height);

}  // namespace tarnwhisk::fake_data::image
