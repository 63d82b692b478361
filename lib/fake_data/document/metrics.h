// Measuring, wrapping and encoding text set in the twelve standard PDF fonts, whose widths every reader knows, so no
// font is embedded. Texts are UTF-8 and are measured and encoded per character, not per byte.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fake_data/document/request.h"

namespace tarnwhisk::fake_data::document {

struct Font {
  FontFamily family = FontFamily::Helvetica;
  bool bold = false;
  bool italic = false;
};

// The width in points of `text` at `size`. Courier is 600 units a character; in Helvetica and Times each printable
// ASCII character has its published width and every other character counts 556.
double text_width(std::string_view text, Font font, double size);

// Lines no wider than `max_width` where possible, words separated by one space; a word wider than a line is cut into
// pieces. Always at least one line, which may be empty.
std::vector<std::string> wrap(std::string_view text, Font font, double max_width, double size);

// One Windows-1252 byte a character; a character the code page lacks becomes "?".
std::string win_ansi(std::string_view text);

}  // namespace tarnwhisk::fake_data::document
