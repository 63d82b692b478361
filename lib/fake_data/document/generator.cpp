#include "fake_data/document/generator.h"

#include <algorithm>
#include <cmath>

#include "fake_data/document/composition.h"
#include "fake_data/document/filler.h"
#include "fake_data/range.h"
#include "fake_data/rng.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data::document {

namespace {

Result<> check_limits(const PdfSpec& spec) {
  TRY(check_size("pages", spec.pages, kMaxItems));
  if (spec.text) {
    // Every line is a block of its own, however short: a text of line feeds would cost far more than its bytes.
    const auto line_feeds = static_cast<std::uint64_t>(std::ranges::count(*spec.text, '\n'));
    TRY(check_size("text lines", line_feeds + (spec.text->ends_with('\n') ? 0 : 1), kMaxItems));
  }
  TRY(check_size("paragraphs", spec.paragraphs, kMaxItems));
  for (const TableRequest& table : spec.tables) {
    TRY(check_size("table_rows", table.rows, kMaxItems));
    TRY(check_size("table_columns", table.columns, kMaxColumns));
    TRY(check_size("table cells", table.rows * table.columns, kMaxTableCells));
  }
  for (const std::uint64_t items : spec.lists) TRY(check_size("list", items, kMaxItems));
  for (const std::uint64_t pairs : spec.key_values) TRY(check_size("key_values", pairs, kMaxItems));
  TRY(check_size("callouts", spec.callouts, kMaxItems));
  for (const ChartRequest& chart : spec.charts) TRY(check_size("chart points", chart.points, kMaxItems));
  if (spec.columns) TRY(check_size("column_paragraphs", spec.columns->paragraphs, kMaxItems));
  return {};
}

constexpr double kLeastMargin = 12;

// A margin keeps half of the page's shorter side for content: wider ones would set a character a line, and huge ones
// would place text far off the page. A margin that is not a number takes the least.
double clamped_margin(double margin, double page_width, double page_height) {
  if (std::isnan(margin)) return kLeastMargin;
  return std::clamp(margin, kLeastMargin, std::min(page_width, page_height) / 4);
}

Composition from_text(std::string_view text) {
  Composition composition;
  if (text.empty()) return composition;
  for (const std::string_view line : support::split_lines(text)) {
    if (support::trim(line).empty()) {
      composition.blocks.emplace_back(Spacer{8});
    } else {
      composition.blocks.emplace_back(TextLine{std::string(line)});
    }
  }
  return composition;
}

std::vector<Block> content_options(const PdfSpec& spec, Rgb accent) {
  std::vector<Block> blocks;
  for (std::uint64_t i = 0; i < spec.paragraphs; ++i) blocks.emplace_back(Paragraph{filler::prose(4)});
  for (const TableRequest& table : spec.tables) blocks.emplace_back(generated_table(table.rows, table.columns));
  for (const std::uint64_t count : spec.lists) {
    List list;
    for (std::uint64_t i = 0; i < count; ++i) list.items.push_back(filler::prose_sentence());
    blocks.emplace_back(std::move(list));
  }
  for (const std::uint64_t count : spec.key_values) {
    KeyValues pairs;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string key = filler::label();
      std::string value = filler::words(3);
      pairs.pairs.emplace_back(std::move(key), std::move(value));
    }
    blocks.emplace_back(std::move(pairs));
  }
  for (std::uint64_t i = 0; i < spec.callouts; ++i) {
    std::string title = filler::label();
    std::string text = filler::prose(2);
    blocks.emplace_back(Callout{.text = std::move(text), .title = std::move(title), .fill = accent.tint(0.86)});
  }
  for (const ChartRequest& chart : spec.charts) {
    blocks.emplace_back(chart_block(chart.kind, std::max<std::uint64_t>(chart.points, 2), accent, std::nullopt));
  }
  if (spec.columns) {
    std::vector<std::string> paragraphs;
    const std::uint64_t count = std::max<std::uint64_t>(spec.columns->paragraphs, 1);
    for (std::uint64_t i = 0; i < count; ++i) paragraphs.push_back(filler::prose(5));
    blocks.emplace_back(Columns{.text = support::join(paragraphs, " "), .count = spec.columns->count});
  }
  return blocks;
}

void replace(std::optional<std::string>& into, const std::optional<std::string>& given) {
  if (given) into = given;
}

// A given furniture text replaces the composition's; a given empty one removes it.
std::optional<std::string> furniture(const std::optional<std::string>& given, std::optional<std::string> own) {
  if (!given) return own;
  if (given->empty()) return std::nullopt;
  return given;
}

}  // namespace

Result<Composed> fake_pdf_document(const PdfSpec& spec) {
  TRY(check_limits(spec));
  Rgb accent;
  if (spec.accent) {
    accent = *spec.accent;
  } else {
    TarnRng rng;
    accent = kAccents[rng.next_u32() >> 29];
  }

  Composition composition = spec.text ? from_text(*spec.text) : preset(spec.preset, accent);
  if (spec.title) {
    composition.blocks.insert(composition.blocks.begin(), Heading{.text = *spec.title, .level = 1});
    composition.meta.title = spec.title;
  }
  std::vector<Block> blocks = std::move(composition.blocks);
  if (spec.repeat && spec.pages > 1) {
    const std::vector<Block> copy = blocks;
    for (std::uint64_t i = 1; i < spec.pages; ++i) {
      blocks.emplace_back(PageBreak{});
      blocks.insert(blocks.end(), copy.begin(), copy.end());
    }
  }
  std::vector<Block> extra = content_options(spec, accent);
  blocks.insert(blocks.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));

  Doc doc;
  doc.blocks = std::move(blocks);
  auto [width, height] = page_box(spec.page_size);
  const bool landscape = spec.orientation ? *spec.orientation == Orientation::Landscape : composition.landscape;
  if (landscape) std::swap(width, height);
  doc.page_width = width;
  doc.page_height = height;
  doc.margin = spec.margin ? clamped_margin(*spec.margin, width, height) : 56.0;

  doc.meta = std::move(composition.meta);
  replace(doc.meta.title, spec.meta.title);
  replace(doc.meta.author, spec.meta.author);
  replace(doc.meta.subject, spec.meta.subject);
  replace(doc.meta.keywords, spec.meta.keywords);
  replace(doc.meta.creator, spec.meta.creator);
  if (!doc.meta.author) doc.meta.author = filler::name();
  if (!doc.meta.creator) doc.meta.creator = "tarnwhisk";

  doc.header = furniture(spec.header, std::move(composition.header));
  doc.footer = furniture(spec.footer, std::move(composition.footer));
  doc.watermark = spec.watermark;
  doc.page_numbers = spec.page_numbers.value_or(composition.page_numbers);
  doc.font = spec.font.value_or(composition.font);
  doc.accent = accent;
  doc.pages = static_cast<std::uint32_t>(std::max<std::uint64_t>(spec.pages, 1));  // Within the limit by now.

  Composed composed = compose_doc(doc);
  if (composed.too_large) return fail("the PDF is too large (at most {} bytes of base64 text)", kMaxPdfText);
  TRY(check_size("PDF size in bytes", composed.pdf_base64.size(), kMaxPdfText));
  return composed;
}

Result<std::string> fake_pdf(std::optional<std::string_view> text, std::optional<std::uint64_t> pages) {
  PdfSpec spec;
  if (text) spec.text = std::string(*text);
  spec.pages = std::max<std::uint64_t>(pages.value_or(1), 1);
  Composed composed = TRY(fake_pdf_document(spec));
  return std::move(composed.pdf_base64);
}

}  // namespace tarnwhisk::fake_data::document
