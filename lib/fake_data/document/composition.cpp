#include "fake_data/document/composition.h"

#include <array>

#include <fmt/format.h>

#include "fake_data/document/filler.h"
#include "fake_data/document/values.h"

namespace tarnwhisk::fake_data::document {

namespace {

constexpr std::array<std::string_view, 12> kMonthLabels = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

StyledText styled(std::string text, double size, double grey, bool bold, bool italic, FontFamily family, Align align) {
  return StyledText{.text = std::move(text),
                    .size = size,
                    .color = Rgb::grey(grey),
                    .bold = bold,
                    .italic = italic,
                    .family = family,
                    .align = align};
}

Heading heading(std::string text, std::uint8_t level) { return Heading{.text = std::move(text), .level = level}; }

Table generated_table(std::uint64_t rows, std::uint64_t columns) {
  const Currency currency = Currency::draw();
  const std::uint64_t n = std::max<std::uint64_t>(columns, 1);
  Table table;
  table.header.emplace_back("Description");
  if (n >= 2) table.header.emplace_back("Reference");
  for (std::uint64_t c = 2; c < n; ++c) table.header.push_back(filler::label());
  for (std::uint64_t r = 0; r < rows; ++r) {
    std::vector<std::string> row;
    row.push_back(filler::words(2));
    if (n >= 2) {
      const std::uint64_t k = uniform(15728640);
      row.push_back(fmt::format("{:x}", 1048576 + k));
    }
    for (std::uint64_t c = 2; c < n; ++c) {
      const double amount = 1 + (9998.99 * unit());
      row.push_back(currency.money(amount));
    }
    table.rows.push_back(std::move(row));
  }
  table.aligns.push_back(Align::Left);
  for (std::uint64_t c = 1; c < n; ++c) table.aligns.push_back(Align::Right);
  table.striped = true;
  table.ruled = true;
  return table;
}

Chart chart_block(ChartKind kind, std::uint64_t points, Rgb color, std::optional<std::string> title) {
  Chart chart;
  for (std::uint64_t i = 0; i < points; ++i) chart.labels.emplace_back(kMonthLabels[i % 12]);
  for (std::uint64_t i = 0; i < points; ++i) {
    const double value = 12 + (88 * unit());
    chart.values.push_back(value);
  }
  chart.title = std::move(title);
  chart.height = 150;
  chart.color = color;
  chart.kind = kind;
  return chart;
}

Composition preset(Preset kind, Rgb accent) {
  switch (kind) {
    case Preset::Invoice:
    case Preset::Receipt:
    case Preset::PurchaseOrder:
    case Preset::PackingSlip:
    case Preset::Payslip:
    case Preset::Timesheet: return commerce_preset(kind);
    case Preset::Statement: return statement(accent);
    case Preset::Contract:
    case Preset::Nda:
    case Preset::Letter:
    case Preset::Memo:
    case Preset::Form:
    case Preset::Certificate:
    case Preset::Resume: return office_preset(kind);
    case Preset::Plain:
    case Preset::Report:
    case Preset::LabReport:
    case Preset::Manual:
    case Preset::Newsletter:
    case Preset::Slides: return reading_preset(kind, accent);
  }
  return reading_preset(Preset::Plain, accent);
}

}  // namespace tarnwhisk::fake_data::document
