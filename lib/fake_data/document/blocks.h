// The content model of a generated document: blocks say what they are (a heading, a table, a chart) and carry only
// their content and a few switches; every size, colour and spacing they do not carry is fixed by layout. `Doc` is what
// layout, painting and writing take; `Composed` what they give back.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fake_data/document/request.h"

namespace tarnwhisk::fake_data::document {

enum class Align : std::uint8_t { Left, Center, Right };

struct Heading {
  std::string text;
  std::uint8_t level = 1;  // 0 and 1: the title; 2: a section; 3 and more: a sub-heading
};
struct Paragraph {
  std::string text;
};
struct TextLine {
  std::string text;
};
struct StyledText {
  std::string text;
  double size = 11;
  Rgb color;
  bool bold = false;
  bool italic = false;
  FontFamily family = FontFamily::Helvetica;
  Align align = Align::Left;
};
struct List {
  std::vector<std::string> items;
  bool ordered = false;
};
struct KeyValues {
  std::vector<std::pair<std::string, std::string>> pairs;
};
struct Table {
  std::optional<Rgb> fill;  // of the header row; a light tint of the accent when absent
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  std::vector<double> widths;  // relative weights; 1 for a column without one, at least 0.01
  std::vector<Align> aligns;
  bool striped = false;
  bool ruled = false;
};
struct Image {
  // Base64 of a PNG or JPEG file; one that does not decode is left out. Shared, never changed, so that the copies of a
  // repeated document hold one picture.
  std::shared_ptr<const std::string> data;
  std::optional<std::string> caption;
  double width = 0;
  Align align = Align::Left;
};
struct Rule {};
struct Callout {
  std::string text;
  std::optional<std::string> title;
  Rgb fill;
};
struct Signatures {
  std::vector<std::string> names;
};
struct Chart {
  std::vector<std::string> labels;
  std::vector<double> values;
  std::optional<std::string> title;
  double height = 150;  // of the body; at least 80, and a title adds 18
  Rgb color;
  ChartKind kind = ChartKind::Bar;
};
struct Columns {
  std::string text;
  std::uint64_t count = 1;  // 0 acts as 1, above 4 as 4
};
struct Spacer {
  double height = 0;
};
struct PageBreak {};

using Block = std::variant<Heading, Paragraph, TextLine, StyledText, List, KeyValues, Table, Image, Rule, Callout,
                           Signatures, Chart, Columns, Spacer, PageBreak>;

struct Doc {
  std::vector<Block> blocks;
  Meta meta;
  std::optional<std::string> header;
  std::optional<std::string> footer;
  std::optional<std::string> watermark;
  double page_width = 595;
  double page_height = 842;
  double margin = 56;
  Rgb accent;
  std::uint32_t pages = 1;
  bool page_numbers = true;
  FontFamily font = FontFamily::Helvetica;
};

struct Composed {
  std::string pdf_base64;  // empty when the file could not be written
  // For each unit taller than a page, left out, the number of the page it would have started on.
  std::vector<std::uint32_t> dropped_pages;
  std::uint32_t page_count = 0;
  // Set, with no file, when the file's base64 text would exceed `kMaxPdfText`; the pages are not all painted then.
  bool too_large = false;
};

inline constexpr std::uint64_t kMaxPdfText = std::uint64_t{256} << 20;

// Lays out, paints and writes one document. Blocks that cannot be used are left out; it never fails.
Composed compose_doc(const Doc& doc);

}  // namespace tarnwhisk::fake_data::document
