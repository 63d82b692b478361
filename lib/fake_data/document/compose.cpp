// Painting of laid-out pages into content streams, and the writing of the document around them.

#include <chrono>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "fake_data/document/blocks.h"
#include "fake_data/document/layout.h"
#include "fake_data/document/metrics.h"
#include "fake_data/document/pdf_file.h"
#include "support/base64.h"

namespace tarnwhisk::fake_data::document {

namespace {

using namespace layout;  // NOLINT(google-build-using-namespace): the atoms are this file's vocabulary

constexpr Rgb kWatermarkGrey = {0.88, 0.88, 0.88};
constexpr std::uint32_t kFontCount = 12;
constexpr std::string_view kBaseFonts[kFontCount] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};

int font_number(Font font) {
  return (4 * static_cast<int>(font.family)) + (font.italic ? 2 : 0) + (font.bold ? 1 : 0) + 1;
}

// One page's content-stream operations: operands, each followed by a space, then the operator; one a line.
class Painter {
 public:
  template <typename... Operands>
  void op(std::string_view name, const Operands&... operands) {
    if (!stream_.empty()) stream_ += '\n';
    ((stream_ += operand(operands), stream_ += ' '), ...);
    stream_ += name;
  }

  void set_fill(Rgb c) { op("rg", c.r, c.g, c.b); }
  void set_stroke(Rgb c) { op("RG", c.r, c.g, c.b); }
  void line(Rgb c, double x1, double y1, double x2, double y2, double width) {
    op("q");
    op("w", width);
    set_stroke(c);
    op("m", x1, y1);
    op("l", x2, y2);
    op("S");
    op("Q");
  }
  void fill_rect(Rgb c, double x, double y, double w, double h) {
    op("q");
    set_fill(c);
    op("re", x, y, w, h);
    op("f");
    op("Q");
  }
  void show(std::string_view text, Font font, Rgb c, double x, double y, double size) {
    if (text.empty()) return;
    op("BT");
    set_fill(c);
    op("Tf", Name{font_number(font)}, size);
    op("Td", x, y);
    op("Tj", Literal{win_ansi(text)});
    op("ET");
  }

  struct Name {
    int font;
  };
  struct Literal {
    std::string bytes;
  };
  struct ImageName {
    std::size_t index;
  };

  std::string take() { return std::move(stream_); }

 private:
  static std::string operand(double value) { return pdf::real(value); }
  static std::string operand(int value) { return fmt::format("{}", value); }
  static std::string operand(const Name& name) { return fmt::format("/F{}", name.font); }
  static std::string operand(const ImageName& name) { return fmt::format("/Im{}", name.index); }
  static std::string operand(const Literal& text) { return pdf::literal(text.bytes); }

  std::string stream_;
};

class PagePainter {
 public:
  PagePainter(const Doc& doc, const Layout& layout, PdfFile& file)
      : doc_(doc), layout_(layout), file_(file), width_(doc.page_width - (2 * doc.margin)) {}

  // Paints page `index` (from 0) and adds its objects; returns the page object's number.
  std::uint32_t paint(std::size_t index, std::uint32_t fonts_first) {
    painter_ = Painter();
    images_.clear();
    y_ = doc_.page_height - doc_.margin;
    if (doc_.watermark) watermark(*doc_.watermark);
    for (const Atom& atom : layout_.pages[index]) std::visit([&](const auto& a) { draw(a); }, atom);
    furniture(index + 1);

    const std::uint32_t content = file_.add_stream("", painter_.take());
    std::string resources = "<< /Font <<";
    for (std::uint32_t f = 0; f < kFontCount; ++f) {
      resources += fmt::format(" /F{} {}", f + 1, pdf::ref(fonts_first + f));
    }
    resources += " >>";
    if (!images_.empty()) {
      resources += " /XObject <<";
      for (std::size_t i = 0; i < images_.size(); ++i)
        resources += fmt::format(" /Im{} {}", i + 1, pdf::ref(images_[i]));
      resources += " >>";
    }
    resources += " >>";
    return file_.add(fmt::format("<< /Type /Page /Parent {} /Contents {} /Resources {} /MediaBox [0 0 {} {}] >>",
                                 pdf::ref(1), pdf::ref(content), resources, pdf::real(doc_.page_width),
                                 pdf::real(doc_.page_height)));
  }

 private:
  Font regular() const { return {doc_.font, false, false}; }
  Font bold() const { return {doc_.font, true, false}; }

  void watermark(const std::string& text) {
    const Font font = bold();
    const double tw = text_width(text, font, 62);
    constexpr double kHalf = 0.7071067811865476;
    painter_.op("q");
    painter_.op("BT");
    painter_.set_fill(kWatermarkGrey);
    painter_.op("Tf", Painter::Name{font_number(font)}, 62.0);
    painter_.op("Tm", kHalf, kHalf, -kHalf, kHalf, (doc_.page_width / 2) - (kHalf * tw / 2),
                (doc_.page_height / 2) - (kHalf * tw / 2));
    painter_.op("Tj", Painter::Literal{win_ansi(text)});
    painter_.op("ET");
    painter_.op("Q");
  }

  double aligned(double x0, double width, double tw, Align align) const {
    if (align == Align::Right) return x0 + width - tw;
    if (align == Align::Center) return x0 + ((width - tw) / 2);
    return x0;
  }

  void draw(const GapAtom& gap) { y_ -= gap.height; }
  void draw(const BreakAtom&) {}
  void draw(const TextAtom& text) {
    double baseline = 0;
    if (text.line_height > 0) {
      y_ -= text.line_height;
      baseline = y_;
    } else {
      baseline = y_ - (kLineFactor * text.size);
    }
    const double tw = text_width(text.text, text.font, text.size);
    const double start = aligned(doc_.margin + text.x, text.width, tw, text.align);
    painter_.show(text.text, text.font, text.color, start, baseline, text.size);
  }
  void draw(const RuleAtom& rule) {
    const double at = y_ - (rule.space / 2);
    painter_.line(rule.color, doc_.margin, at, doc_.margin + rule.length, at, rule.thickness);
    y_ -= rule.space;
  }
  void draw(const RowAtom& row) {
    const double top = y_;
    y_ -= row.height;
    const double baseline = top - 14.5;
    double x = doc_.margin;
    for (std::size_t i = 0; i < row.widths.size(); ++i) {
      const double wi = row.widths[i];
      if (row.fill) painter_.fill_rect(*row.fill, x, y_, wi, row.height);
      if (row.ruled) {
        painter_.op("q");
        painter_.op("w", 0.5);
        painter_.set_stroke(kRuleGrey);
        painter_.op("re", x, y_, wi, row.height);
        painter_.op("S");
        painter_.op("Q");
      }
      if (i < row.cells.size()) {
        const std::string first = wrap(row.cells[i], row.font, wi - 10, 9.5).front();
        const double tw = text_width(first, row.font, 9.5);
        const double start = aligned(x + 5, wi - 10, tw, i < row.aligns.size() ? row.aligns[i] : Align::Left);
        painter_.show(first, row.font, kInk, start, baseline, 9.5);
      }
      x += wi;
    }
  }
  void draw(const ImageAtom& image) {
    const std::uint32_t object = file_.add_stream(
        fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                    "/Filter /DCTDecode",
                    image.pixel_width, image.pixel_height),
        image.jpeg->jpeg);
    images_.push_back(object);
    y_ -= image.advance;
    painter_.op("q");
    painter_.op("cm", image.width, 0.0, 0.0, image.height, doc_.margin + image.x, y_);
    painter_.op("Do", Painter::ImageName{images_.size()});
    painter_.op("Q");
  }
  void draw(const BoxAtom& box) {
    const double top = y_;
    y_ -= box.height;
    painter_.fill_rect(box.fill, doc_.margin, y_, width_, box.height);
    const Rgb bar = {box.fill.r - (0.35 * (1 - box.fill.r)), box.fill.g - (0.35 * (1 - box.fill.g)),
                     box.fill.b - (0.35 * (1 - box.fill.b))};
    painter_.fill_rect(bar, doc_.margin, y_, 3, box.height);
    double baseline = top - 10 - (0.85 * 11);
    for (const BoxLine& line : box.lines) {
      painter_.show(line.text, {doc_.font, line.bold, false}, kInk, doc_.margin + 10, baseline, 11);
      baseline -= 14.52;
    }
  }
  void draw(const ColumnsAtom& columns) {
    const double top = y_;
    y_ -= columns.height;
    for (std::size_t c = 0; c < columns.columns.size(); ++c) {
      const double x = doc_.margin + (static_cast<double>(c) * (columns.column_width + columns.gutter));
      const auto& lines = columns.columns[c];
      for (std::size_t j = 0; j < lines.size(); ++j) {
        painter_.show(lines[j], regular(), kInk, x, top - (static_cast<double>(j + 1) * kLineFactor * columns.size),
                      columns.size);
      }
    }
  }
  void draw(const ChartAtom& atom) {
    const double total = atom.height;
    y_ -= total;
    const double bottom = y_;
    const Chart& chart = atom.chart;
    double body = total;
    if (chart.title) {
      painter_.show(*chart.title, bold(), kInk, doc_.margin, bottom + total - 12, 11);
      body = total - 18;
    }
    if (chart.values.empty() || !(body > 0)) return;
    const double ph = body - 12;
    const double base = bottom + 12;
    double max = 2.2250738585072014e-308;
    for (const double v : chart.values) {
      if (!std::isnan(v)) max = std::max(max, v);
    }
    const std::size_t n = chart.values.size();
    const Font label_font{FontFamily::Helvetica, false, false};
    const auto label = [&](std::size_t i, double centre) {
      if (i >= n || i >= chart.labels.size()) return;
      const double tw = text_width(chart.labels[i], label_font, 7.5);
      painter_.show(chart.labels[i], label_font, kMuted, centre - (tw / 2), bottom + 3, 7.5);
    };
    const auto axis = [&] { painter_.line(kRuleGrey, doc_.margin, base, doc_.margin + width_, base, 0.7); };
    const double nd = static_cast<double>(n);
    switch (chart.kind) {
      case ChartKind::Bar: {
        const double slot = width_ / nd;
        const double bw = 0.62 * slot;
        for (std::size_t i = 0; i < n; ++i) {
          const double bx = doc_.margin + (static_cast<double>(i) * slot) + ((slot - bw) / 2);
          painter_.fill_rect(chart.color, bx, base, bw, chart.values[i] / max * ph);
          if (i < chart.labels.size()) {
            const double tw = text_width(chart.labels[i], label_font, 7.5);
            painter_.show(chart.labels[i], label_font, kMuted, bx + ((bw - tw) / 2), bottom + 3, 7.5);
          }
        }
        axis();
        return;
      }
      case ChartKind::Line:
      case ChartKind::Area: {
        const double step = n == 1 ? 0 : width_ / (nd - 1);
        const auto point_x = [&](std::size_t i) { return doc_.margin + (static_cast<double>(i) * step); };
        const auto point_y = [&](std::size_t i) { return base + (chart.values[i] / max * ph); };
        if (chart.kind == ChartKind::Area) {
          painter_.op("q");
          painter_.set_fill(chart.color.tint(0.72));
          painter_.op("m", doc_.margin, base);
          for (std::size_t i = 0; i < n; ++i) painter_.op("l", point_x(i), point_y(i));
          painter_.op("l", doc_.margin + ((nd - 1) * step), base);
          painter_.op("h");
          painter_.op("f");
          painter_.op("Q");
        }
        painter_.op("q");
        painter_.op("w", 1.6);
        painter_.set_stroke(chart.color);
        painter_.op("m", point_x(0), point_y(0));
        for (std::size_t i = 1; i < n; ++i) painter_.op("l", point_x(i), point_y(i));
        painter_.op("S");
        painter_.op("Q");
        axis();
        for (std::size_t i = 0; i < n; ++i) label(i, point_x(i));
        return;
      }
      case ChartKind::Pie: {
        double sum = 0;
        for (const double v : chart.values) sum += v;
        const double r = ph / 2;
        if (!(r > 0) || !(sum > 0)) return;
        const double cx = doc_.margin + (width_ / 2);
        const double cy = base + r;
        constexpr double kTau = 2 * std::numbers::pi;
        double start = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const double sweep = chart.values[i] / sum * kTau;
          // At least two segments, also for a sweep that is not positive or no number.
          const double segments_real = std::ceil(sweep / kTau * 120);
          const auto segments = std::max<std::uint64_t>(
              segments_real > 2 && segments_real < 1e6 ? static_cast<std::uint64_t>(segments_real) : 2, 2);
          painter_.op("q");
          painter_.set_fill(chart.color.tint(std::fmod(0.12 * static_cast<double>(i), 0.8)));
          painter_.op("m", cx, cy);
          for (std::uint64_t k = 0; k <= segments; ++k) {
            const double theta = start + (sweep * static_cast<double>(k) / static_cast<double>(segments));
            painter_.op("l", cx + (r * std::cos(theta)), cy + (r * std::sin(theta)));
          }
          painter_.op("h");
          painter_.op("f");
          painter_.op("Q");
          start += sweep;
        }
        return;
      }
    }
  }

  void furniture(std::size_t number) {
    const Font font = regular();
    if (doc_.header) {
      painter_.show(*doc_.header, font, kMuted, doc_.margin, doc_.page_height - doc_.margin + 14, 8);
      painter_.line(kRuleGrey, doc_.margin, doc_.page_height - doc_.margin + 9, doc_.page_width - doc_.margin,
                    doc_.page_height - doc_.margin + 9, 0.5);
    }
    if (doc_.footer) painter_.show(*doc_.footer, font, kMuted, doc_.margin, 46, 8);
    if (doc_.page_numbers) {
      const std::string text = fmt::format("Page {} of {}", number, layout_.pages.size());
      const double tw = text_width(text, font, 8);
      painter_.show(text, font, kMuted, doc_.page_width - doc_.margin - tw, 46, 8);
    }
  }

  const Doc& doc_;
  const Layout& layout_;
  PdfFile& file_;
  double width_;
  Painter painter_;
  std::vector<std::uint32_t> images_;
  double y_ = 0;
};

std::string creation_date() {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{now - day};
  return fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                     time.minutes().count(), time.seconds().count());
}

std::string information(const Meta& meta) {
  std::string dict = fmt::format("<< /Producer (tarnwhisk) /CreationDate ({})", creation_date());
  const auto entry = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) dict += fmt::format(" /{} {}", key, pdf::text_string(*value));
  };
  entry("Title", meta.title);
  entry("Author", meta.author);
  entry("Subject", meta.subject);
  entry("Keywords", meta.keywords);
  entry("Creator", meta.creator);
  dict += " >>";
  return dict;
}

}  // namespace

Composed compose_doc(const Doc& doc) {
  const Layout laid_out = lay_out(doc);
  PdfFile file;
  const std::uint32_t pages_root = file.reserve();
  std::uint32_t fonts_first = 0;
  for (std::uint32_t f = 0; f < kFontCount; ++f) {
    const std::uint32_t number = file.add(
        fmt::format("<< /Type /Font /Subtype /Type1 /BaseFont /{} /Encoding /WinAnsiEncoding >>", kBaseFonts[f]));
    if (f == 0) fonts_first = number;
  }
  PagePainter painter(doc, laid_out, file);
  std::string kids;
  Composed composed;
  composed.dropped_pages = laid_out.dropped_pages;
  composed.page_count = static_cast<std::uint32_t>(laid_out.pages.size());
  for (std::size_t page = 0; page < laid_out.pages.size(); ++page) {
    if (!kids.empty()) kids += ' ';
    kids += pdf::ref(painter.paint(page, fonts_first));
    // Base64 takes four bytes for three; compression only shrinks the plain objects.
    if (file.size() / 3 * 4 > kMaxPdfText) {
      composed.too_large = true;
      return composed;
    }
  }
  file.set(pages_root, fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, laid_out.pages.size()));
  const std::uint32_t catalog = file.add(fmt::format("<< /Type /Catalog /Pages {} >>", pdf::ref(pages_root)));
  const std::uint32_t info = file.add(information(doc.meta));
  composed.pdf_base64 = support::base64_encode(file.write(catalog, info));
  return composed;
}

}  // namespace tarnwhisk::fake_data::document
