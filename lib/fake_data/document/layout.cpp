#include "fake_data/document/layout.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <boost/unordered/unordered_flat_map.hpp>
#include <fmt/format.h>

#include "fake_data/image/codec.h"
#include "support/base64.h"

namespace tarnwhisk::fake_data::document::layout {

namespace {

constexpr double kBodySize = 11;
constexpr double kRowHeight = 22.54;  // 1.32 × 9.5 + 10

// The height a page holds between its top margin and its footer.
double usable_height(const Doc& doc) { return doc.page_height - doc.margin - kContentBottom; }

// Fills the columns of `atom` in turn with up to `per` of `lines` each, from `at` on, which moves past them.
void cut_columns(ColumnsAtom& atom, std::vector<std::string>& lines, std::size_t& at, std::size_t per) {
  for (std::size_t column = 0; column < atom.count && at < lines.size(); ++column) {
    const std::size_t end = std::min(lines.size(), at + per);
    atom.columns.emplace_back(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(at)),
                              std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(end)));
    at = end;
  }
  atom.height = static_cast<double>(per) * kLineFactor * atom.size;
}

class Flattener {
 public:
  explicit Flattener(const Doc& doc)
      : doc_(doc), width_(doc.page_width - (2 * doc.margin)), regular_{doc.font, false, false} {}

  void flatten() {
    for (const Block& block : doc_.blocks) std::visit([&](const auto& b) { add(b); }, block);
  }

  std::vector<Atom> atoms;
  std::vector<std::optional<RowAtom>> table_headers;

 private:
  Font bold() const { return {doc_.font, true, false}; }

  void gap(double height) { atoms.emplace_back(GapAtom{height}); }

  void text_keeping(std::string_view text, Font font, Rgb color, Align align, double size, double x, double width,
                    bool keep) {
    for (std::string& line : wrap(text, font, width, size)) {
      atoms.emplace_back(TextAtom{.text = std::move(line),
                                  .x = x,
                                  .width = width,
                                  .size = size,
                                  .color = color,
                                  .line_height = kLineFactor * size,
                                  .font = font,
                                  .keep = keep,
                                  .align = align});
    }
  }

  void label(std::string text, double width, Rgb color, Font font) {
    atoms.emplace_back(TextAtom{.text = std::move(text),
                                .x = 0,
                                .width = width,
                                .size = kBodySize,
                                .color = color,
                                .line_height = 0,
                                .font = font,
                                .keep = true,
                                .align = Align::Left});
  }

  void paragraph(std::string_view text) {
    text_keeping(text, regular_, kInk, Align::Left, kBodySize, 0, width_, false);
    gap(4);
  }

  void add(const Heading& heading) {
    if (heading.level <= 1) {
      gap(2);
      text_keeping(heading.text, bold(), doc_.accent, Align::Left, 19, 0, width_, true);
      atoms.emplace_back(
          RuleAtom{.color = doc_.accent.tint(0.55), .thickness = 1.2, .length = width_, .space = 6, .keep = true});
    } else if (heading.level == 2) {
      gap(6);
      text_keeping(heading.text, bold(), doc_.accent, Align::Left, 14.5, 0, width_, true);
    } else {
      gap(6);
      text_keeping(heading.text, bold(), kInk, Align::Left, 12, 0, width_, true);
    }
    gap(4);
  }
  void add(const Paragraph& block) { paragraph(block.text); }
  void add(const TextLine& block) { paragraph(block.text); }
  void add(const StyledText& block) {
    text_keeping(block.text, {block.family, block.bold, block.italic}, block.color, block.align, block.size, 0, width_,
                 false);
    gap(4);
  }
  void add(const List& list) {
    std::size_t number = 0;
    for (const std::string& item : list.items) {
      ++number;
      label(list.ordered ? fmt::format("{}.", number) : std::string("\u2022"), 18, kInk, regular_);
      text_keeping(item, regular_, kInk, Align::Left, kBodySize, 18, width_ - 18, false);
      gap(2);
    }
    gap(4);
  }
  void add(const KeyValues& block) {
    const double key_width = 0.32 * width_;
    for (const auto& [key, value] : block.pairs) {
      label(key, key_width, kMuted, bold());
      text_keeping(value, regular_, kInk, Align::Left, kBodySize, key_width, width_ - key_width, false);
      gap(2);
    }
    gap(4);
  }
  void add(const Table& table) {
    std::size_t columns = table.header.size();
    for (const auto& row : table.rows) columns = std::max(columns, row.size());
    if (columns == 0) return;
    std::vector<double> weights(columns, 1.0);
    for (std::size_t i = 0; i < columns && i < table.widths.size(); ++i) weights[i] = std::max(table.widths[i], 0.01);
    double sum = 0;
    for (const double weight : weights) sum += weight;
    std::vector<double> widths;
    widths.reserve(columns);
    for (const double weight : weights) widths.push_back(width_ * weight / sum);
    std::vector<Align> aligns(columns, Align::Left);
    for (std::size_t i = 0; i < columns && i < table.aligns.size(); ++i) aligns[i] = table.aligns[i];

    const std::size_t index = table_headers.size();
    table_headers.emplace_back();
    const auto row_atom = [&](const std::vector<std::string>& cells, std::optional<Rgb> fill, Font font) {
      return RowAtom{.fill = fill,
                     .cells = cells,
                     .widths = widths,
                     .aligns = aligns,
                     .height = kRowHeight,
                     .table = index,
                     .font = font,
                     .ruled = table.ruled,
                     .header = false};
    };
    if (!table.header.empty()) {
      RowAtom header = row_atom(table.header, table.fill.value_or(doc_.accent.tint(0.82)), bold());
      header.header = true;
      table_headers[index] = header;
      atoms.emplace_back(std::move(header));
    }
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      const std::optional<Rgb> fill = table.striped && i % 2 == 1 ? std::optional(kStripe) : std::nullopt;
      atoms.emplace_back(row_atom(table.rows[i], fill, regular_));
    }
    gap(8);
  }
  // The picture of `data`, or none when it is no PNG or JPEG file.
  std::shared_ptr<const Picture> picture_of(const std::shared_ptr<const std::string>& data) {
    if (!data) return nullptr;
    if (const auto known = pictures_.find(data.get()); known != pictures_.end()) return known->second;
    std::shared_ptr<const Picture> made;
    if (const Result<std::string> file = support::base64_decode(*data)) {
      if (const std::optional<image::Canvas> pixels = image::decode_picture(*file); pixels && pixels->width != 0) {
        std::string jpeg = image::jpeg_file(*pixels, 85);
        if (!jpeg.empty())
          made = std::make_shared<const Picture>(Picture{std::move(jpeg), pixels->width, pixels->height});
      }
    }
    pictures_.emplace(data.get(), made);
    return made;
  }

  void add(const Image& block) {
    std::shared_ptr<const Picture> picture = picture_of(block.data);
    if (!picture) return;
    const double w = std::isnan(block.width) ? width_ : std::min(block.width, width_);
    const double h = picture->height * w / picture->width;
    double x = 0;
    if (block.align == Align::Center) x = (width_ - w) / 2;
    if (block.align == Align::Right) x = width_ - w;
    const std::uint32_t pixel_width = picture->width;
    const std::uint32_t pixel_height = picture->height;
    atoms.emplace_back(ImageAtom{.jpeg = std::move(picture),
                                 .pixel_width = pixel_width,
                                 .pixel_height = pixel_height,
                                 .width = w,
                                 .height = h,
                                 .x = x,
                                 .advance = h});
    if (block.caption) {
      gap(4);
      text_keeping(*block.caption, {doc_.font, false, true}, kMuted, block.align, 9, 0, width_, false);
    }
    gap(8);
  }
  void add(const Rule&) {
    atoms.emplace_back(RuleAtom{.color = kRuleGrey, .thickness = 0.6, .length = width_, .space = 16, .keep = false});
  }
  void add(const Callout& callout) {
    BoxAtom box{.lines = {}, .fill = callout.fill, .height = 0};
    if (callout.title) {
      for (std::string& line : wrap(*callout.title, bold(), width_ - 20, kBodySize))
        box.lines.push_back({std::move(line), true});
    }
    for (std::string& line : wrap(callout.text, regular_, width_ - 20, kBodySize))
      box.lines.push_back({std::move(line), false});
    box.height = (static_cast<double>(box.lines.size()) * 14.52) + 20;
    atoms.emplace_back(std::move(box));
    gap(8);
  }
  void add(const Signatures& block) {
    gap(16);
    for (const std::string& name : block.names) {
      atoms.emplace_back(
          RuleAtom{.color = kSignatureGrey, .thickness = 0.7, .length = 0.46 * width_, .space = 4, .keep = true});
      text_keeping(name, regular_, kMuted, Align::Left, 9, 0, 0.46 * width_, false);
      gap(14);
    }
  }
  void add(const Chart& chart) {
    const double height = std::max(chart.height, 80.0) + (chart.title ? 18 : 0);
    atoms.emplace_back(ChartAtom{.chart = chart, .height = height});
    gap(8);
  }
  void add(const Columns& block) {
    const std::uint64_t n = std::clamp<std::uint64_t>(block.count, 1, 4);
    const double column_width = (width_ - (16 * static_cast<double>(n - 1))) / static_cast<double>(n);
    std::vector<std::string> lines = wrap(block.text, regular_, column_width, kBodySize);
    const std::size_t per = std::max<std::size_t>(1, (lines.size() + n - 1) / n);
    ColumnsAtom atom{
        .columns = {}, .size = kBodySize, .column_width = column_width, .gutter = 16, .height = 0, .count = n};
    std::size_t at = 0;
    cut_columns(atom, lines, at, per);
    atoms.emplace_back(std::move(atom));
    gap(8);
  }
  void add(const Spacer& spacer) { gap(spacer.height); }
  void add(const PageBreak&) { atoms.emplace_back(BreakAtom{}); }

  const Doc& doc_;
  double width_;
  Font regular_;
  // By the data they were made from, which the copies of a repeated block share.
  boost::unordered_flat_map<const std::string*, std::shared_ptr<const Picture>> pictures_;
};

bool is_kept(const Atom& atom) {
  if (const auto* text = std::get_if<TextAtom>(&atom)) return text->keep;
  if (const auto* rule = std::get_if<RuleAtom>(&atom)) return rule->keep;
  return false;
}

}  // namespace

double height_of(const Atom& atom) {
  return std::visit(
      [](const auto& a) -> double {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, TextAtom>) {
          return a.line_height;
        } else if constexpr (std::is_same_v<T, ImageAtom>) {
          return a.advance;
        } else if constexpr (std::is_same_v<T, RuleAtom>) {
          return a.space;
        } else if constexpr (std::is_same_v<T, BreakAtom>) {
          return 0;
        } else {
          return a.height;
        }
      },
      atom);
}

Layout lay_out(const Doc& doc) {
  Flattener flattener(doc);
  flattener.flatten();
  Layout layout;
  layout.table_headers = std::move(flattener.table_headers);
  const double usable = usable_height(doc);

  std::vector<Atom> page;
  double y = 0;
  const auto close_page = [&] {
    layout.pages.push_back(std::move(page));
    page.clear();
    y = 0;
  };
  // Keep-with-next: kept lines and rules at the end of the page, with the gaps after them, move on to the next page;
  // the page keeps at least its first atom.
  const auto break_page = [&] {
    std::size_t cut = page.size();
    std::size_t walk = page.size();
    while (walk > 1) {
      const Atom& last = page[walk - 1];
      if (std::holds_alternative<GapAtom>(last)) {
        --walk;
        continue;
      }
      if (!is_kept(last)) break;
      --walk;
      cut = walk;
    }
    std::vector<Atom> moved(std::make_move_iterator(page.begin() + static_cast<std::ptrdiff_t>(cut)),
                            std::make_move_iterator(page.end()));
    page.erase(page.begin() + static_cast<std::ptrdiff_t>(cut), page.end());
    close_page();
    for (Atom& carried : moved) {
      y += height_of(carried);
      page.push_back(std::move(carried));
    }
  };
  const auto rows_left = [&](double line) {
    return static_cast<std::size_t>(std::max(0.0, std::floor((usable - y) / line)));
  };
  // A block of columns taller than a page fills what is left of the page, its columns in turn, and goes on over the
  // pages after it; only its last part is balanced across its columns.
  const auto continue_columns = [&](ColumnsAtom& block) {
    std::vector<std::string> lines;
    for (std::vector<std::string>& column : block.columns) std::ranges::move(column, std::back_inserter(lines));
    const double line = kLineFactor * block.size;
    std::size_t at = 0;
    while (at < lines.size()) {
      std::size_t rows = rows_left(line);
      if (rows == 0) {
        break_page();
        rows = rows_left(line);
      }
      if (rows == 0) {
        close_page();
        rows = rows_left(line);
      }
      const std::size_t per = std::min(rows, (lines.size() - at + block.count - 1) / block.count);
      ColumnsAtom part{.columns = {},
                       .size = block.size,
                       .column_width = block.column_width,
                       .gutter = block.gutter,
                       .height = 0,
                       .count = block.count};
      cut_columns(part, lines, at, per);
      y += part.height;
      page.emplace_back(std::move(part));
    }
  };
  for (Atom& atom : flattener.atoms) {
    if (std::holds_alternative<BreakAtom>(atom)) {
      if (!page.empty()) close_page();
      continue;
    }
    const double h = height_of(atom);
    if (y + h <= usable) {
      page.push_back(std::move(atom));
      y += h;
      continue;
    }
    if (auto* columns = std::get_if<ColumnsAtom>(&atom); columns != nullptr && h > usable) {
      if (std::floor(usable / (kLineFactor * columns->size)) >= 1) {
        continue_columns(*columns);
        continue;
      }
    }
    if (h > usable) {
      layout.dropped_pages.push_back(static_cast<std::uint32_t>(layout.pages.size() + 1));
      continue;
    }
    if (std::holds_alternative<GapAtom>(atom)) {
      close_page();
      continue;
    }
    break_page();
    if (const auto* row = std::get_if<RowAtom>(&atom); row != nullptr && !row->header) {
      if (const std::optional<RowAtom>& header = layout.table_headers[row->table]) {
        page.emplace_back(*header);
        y += header->height;
      }
    }
    y += h;
    page.push_back(std::move(atom));
  }
  if (!page.empty()) close_page();
  const std::uint32_t least = std::max<std::uint32_t>(doc.pages, 1);
  while (layout.pages.size() < least) layout.pages.emplace_back();
  return layout;
}

}  // namespace tarnwhisk::fake_data::document::layout
