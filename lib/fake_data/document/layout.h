// Layout: the blocks of a `Doc` flattened into atoms of fixed height, and the atoms distributed over pages. Painting
// draws each page's atoms from the top of the content area down. Points, origin at the bottom left of the page.
//
// The content ends 62 points above the page's bottom edge whatever the margin, which leaves room for the footer.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fake_data/document/blocks.h"
#include "fake_data/document/metrics.h"

namespace tarnwhisk::fake_data::document::layout {

inline constexpr double kContentBottom = 62;
inline constexpr Rgb kInk = {0.1, 0.1, 0.1};
inline constexpr Rgb kMuted = {0.42, 0.42, 0.42};
inline constexpr Rgb kRuleGrey = {0.75, 0.75, 0.75};
inline constexpr Rgb kSignatureGrey = {0.35, 0.35, 0.35};
inline constexpr Rgb kStripe = {0.955, 0.955, 0.955};
inline constexpr double kLineFactor = 1.32;

// One line of text. A line height of 0 makes an inline label: drawn on the baseline of the line after it, taking no
// height. `keep` keeps it with what follows across a page end.
struct TextAtom {
  std::string text;
  double x = 0;
  double width = 0;
  double size = 11;
  Rgb color;
  double line_height = 0;
  Font font;
  bool keep = false;
  Align align = Align::Left;
};
struct RowAtom {
  std::optional<Rgb> fill;
  std::vector<std::string> cells;
  std::vector<double> widths;
  std::vector<Align> aligns;
  double height = 0;
  std::size_t table = 0;  // index into the table-header list
  Font font;
  bool ruled = false;
  bool header = false;
};
// The picture of an image block, decoded and re-encoded once however many copies of the block a document holds.
struct Picture {
  std::string jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct ImageAtom {
  std::shared_ptr<const Picture> jpeg;
  std::uint32_t pixel_width = 0;
  std::uint32_t pixel_height = 0;
  double width = 0;
  double height = 0;
  double x = 0;
  double advance = 0;
};
struct RuleAtom {
  Rgb color;
  double thickness = 0;
  double length = 0;
  double space = 0;
  bool keep = false;
};
struct BoxLine {
  std::string text;
  bool bold = false;
};
struct BoxAtom {
  std::vector<BoxLine> lines;
  Rgb fill;
  double height = 0;
};
struct ChartAtom {
  Chart chart;
  double height = 0;
};
struct ColumnsAtom {
  std::vector<std::vector<std::string>> columns;
  double size = 11;
  double column_width = 0;
  double gutter = 16;
  double height = 0;
  std::size_t count = 1;  // The columns the block is set in; the last part of a block may fill fewer.
};
struct GapAtom {
  double height = 0;
};
struct BreakAtom {};

using Atom = std::variant<TextAtom, RowAtom, ImageAtom, RuleAtom, BoxAtom, ChartAtom, ColumnsAtom, GapAtom, BreakAtom>;

struct Layout {
  std::vector<std::vector<Atom>> pages;
  // The header row of each table, by the `table` index of its rows; none for a table without one.
  std::vector<std::optional<RowAtom>> table_headers;
  std::vector<std::uint32_t> dropped_pages;
};

// The height pagination gives an atom.
double height_of(const Atom& atom);

Layout lay_out(const Doc& doc);

}  // namespace tarnwhisk::fake_data::document::layout
