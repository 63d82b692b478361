#include "fake_data/document/metrics.h"

#include <array>
#include <cstdint>

#include "support/unicode.h"

namespace tarnwhisk::fake_data::document {

namespace {

using Widths = std::array<std::uint16_t, 95>;

// Advance widths of U+0020 to U+007E in thousandths of the size; U+0027 and U+0060 are the quotesingle and grave
// that WinAnsiEncoding puts there.
constexpr Widths kHelvetica = {278,  278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,
                               556,  556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,
                               1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,
                               667,  778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,
                               333,  556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,
                               556,  556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};
constexpr Widths kHelveticaBold = {278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
                                   556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
                                   975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
                                   667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
                                   333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
                                   611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};
constexpr Widths kTimesRoman = {250, 333, 408, 500, 500, 833, 778, 180, 333, 333, 500, 564, 250, 333, 250, 278,
                                500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 278, 278, 564, 564, 564, 444,
                                921, 722, 667, 667, 722, 611, 556, 722, 722, 333, 389, 722, 611, 889, 722, 722,
                                556, 722, 667, 556, 611, 722, 722, 944, 722, 722, 611, 333, 278, 333, 469, 500,
                                333, 444, 500, 444, 500, 444, 333, 500, 500, 278, 278, 500, 278, 778, 500, 500,
                                500, 500, 333, 389, 278, 500, 500, 722, 500, 500, 444, 480, 200, 480, 541};
constexpr Widths kTimesItalic = {250, 333, 420, 500, 500, 833, 778, 214, 333, 333, 500, 675, 250, 333, 250, 278,
                                 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 675, 675, 675, 500,
                                 920, 611, 611, 667, 722, 611, 611, 722, 722, 333, 444, 667, 556, 833, 667, 722,
                                 611, 722, 611, 500, 556, 722, 611, 833, 611, 556, 556, 389, 278, 389, 422, 500,
                                 333, 500, 500, 444, 500, 444, 278, 500, 500, 278, 278, 444, 278, 722, 500, 500,
                                 500, 500, 389, 389, 278, 500, 444, 667, 444, 444, 389, 400, 275, 400, 541};
constexpr Widths kTimesBold = {250, 333, 555, 500, 500, 1000, 833, 278,  333, 333, 500, 570, 250, 333, 250, 278,
                               500, 500, 500, 500, 500, 500,  500, 500,  500, 500, 333, 333, 570, 570, 570, 500,
                               930, 722, 667, 722, 722, 667,  611, 778,  778, 389, 500, 778, 667, 944, 722, 778,
                               611, 778, 722, 556, 667, 722,  722, 1000, 722, 722, 667, 333, 278, 333, 581, 500,
                               333, 500, 556, 444, 556, 444,  333, 500,  556, 278, 333, 556, 278, 833, 556, 500,
                               556, 556, 444, 389, 333, 556,  500, 722,  500, 500, 444, 394, 220, 394, 520};
constexpr Widths kTimesBoldItalic = {250, 389, 555, 500, 500, 833, 778, 278, 333, 333, 500, 570, 250, 333, 250, 278,
                                     500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 333, 333, 570, 570, 570, 500,
                                     832, 667, 667, 667, 722, 667, 667, 722, 778, 389, 500, 667, 611, 889, 722, 722,
                                     611, 722, 667, 556, 611, 722, 667, 889, 667, 611, 611, 333, 278, 333, 570, 500,
                                     333, 500, 500, 444, 500, 444, 333, 500, 556, 278, 278, 500, 278, 778, 556, 500,
                                     500, 500, 389, 389, 278, 556, 444, 667, 500, 444, 389, 348, 220, 348, 570};

const Widths& widths_of(Font font) {
  if (font.family == FontFamily::Helvetica) return font.bold ? kHelveticaBold : kHelvetica;
  if (font.bold) return font.italic ? kTimesBoldItalic : kTimesBold;
  return font.italic ? kTimesItalic : kTimesRoman;
}

// Units of one character.
unsigned units(char32_t c, Font font) {
  if (font.family == FontFamily::Courier) return 600;
  if (c < 0x20 || c > 0x7E) return 556;
  return widths_of(font)[c - 0x20];
}

double units_to_points(std::uint64_t sum, double size) { return size * static_cast<double>(sum) / 1000.0; }

std::uint8_t win_ansi_byte(char32_t c) {
  switch (c) {
    case 0x20AC: return 0x80;
    case 0x201A: return 0x82;
    case 0x0192: return 0x83;
    case 0x201E: return 0x84;
    case 0x2026: return 0x85;
    case 0x2020: return 0x86;
    case 0x2021: return 0x87;
    case 0x02C6: return 0x88;
    case 0x2030: return 0x89;
    case 0x0160: return 0x8A;
    case 0x2039: return 0x8B;
    case 0x0152: return 0x8C;
    case 0x017D: return 0x8E;
    case 0x2018: return 0x91;
    case 0x2019: return 0x92;
    case 0x201C: return 0x93;
    case 0x201D: return 0x94;
    case 0x2022: return 0x95;
    case 0x2013: return 0x96;
    case 0x2014: return 0x97;
    case 0x02DC: return 0x98;
    case 0x2122: return 0x99;
    case 0x0161: return 0x9A;
    case 0x203A: return 0x9B;
    case 0x0153: return 0x9C;
    case 0x017E: return 0x9E;
    case 0x0178: return 0x9F;
    default: return c < 0x100 ? static_cast<std::uint8_t>(c) : '?';
  }
}

}  // namespace

double text_width(std::string_view text, Font font, double size) {
  std::uint64_t sum = 0;
  std::size_t position = 0;
  while (position < text.size()) sum += units(support::next_char(text, position), font);
  return units_to_points(sum, size);
}

std::vector<std::string> wrap(std::string_view text, Font font, double max_width, double size) {
  std::vector<std::string> lines;
  std::string current;
  std::uint64_t current_units = 0;
  const std::uint64_t space = units(U' ', font);
  const auto fits = [&](std::uint64_t sum) { return units_to_points(sum, size) <= max_width; };
  std::size_t position = 0;
  while (position < text.size()) {
    while (position < text.size()) {
      std::size_t after = position;
      if (!support::is_whitespace(support::next_char(text, after))) break;
      position = after;
    }
    if (position >= text.size()) break;
    // The next word: a run of characters that are not white space.
    const std::size_t start = position;
    std::uint64_t word_units = 0;
    while (position < text.size()) {
      std::size_t after = position;
      const char32_t c = support::next_char(text, after);
      if (support::is_whitespace(c)) break;
      word_units += units(c, font);
      position = after;
    }
    const std::string_view word = text.substr(start, position - start);
    const std::uint64_t candidate = current.empty() ? word_units : current_units + space + word_units;
    if (fits(candidate)) {
      if (!current.empty()) current += ' ';
      current += word;
      current_units = candidate;
      continue;
    }
    if (!current.empty()) lines.push_back(std::move(current));
    current.clear();
    current_units = 0;
    std::size_t at = 0;
    while (at < word.size()) {
      const std::size_t char_start = at;
      const char32_t c = support::next_char(word, at);
      const std::uint64_t width = units(c, font);
      if (!current.empty() && !fits(current_units + width)) {
        lines.push_back(std::move(current));
        current.clear();
        current_units = 0;
      }
      current.append(word.substr(char_start, at - char_start));
      current_units += width;
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::string win_ansi(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t position = 0;
  while (position < text.size()) bytes.push_back(static_cast<char>(win_ansi_byte(support::next_char(text, position))));
  return bytes;
}

}  // namespace tarnwhisk::fake_data::document
