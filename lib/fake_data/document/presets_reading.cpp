// The reading presets: the plain article, the business report, the laboratory report, the operating manual, the
// newsletter and the slide deck.

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "fake_data/document/composition.h"
#include "fake_data/document/filler.h"
#include "fake_data/document/values.h"
#include "fake_data/image/raster.h"
#include "support/text.h"

namespace tarnwhisk::fake_data::document {

namespace {

using enum Align;
constexpr FontFamily kSans = FontFamily::Helvetica;

// The accent mixed 88 % toward white.
Rgb accent_tint(Rgb accent) {
  return {std::fma(1 - accent.r, 0.88, accent.r), std::fma(1 - accent.g, 0.88, accent.g),
          std::fma(1 - accent.b, 0.88, accent.b)};
}

std::string joined_prose(int count, std::uint64_t sentences) {
  std::vector<std::string> parts;
  for (int i = 0; i < count; ++i) parts.push_back(filler::prose(sentences));
  return support::join(parts, " ");
}

Composition plain() {
  const std::string headline = filler::headline();
  std::string first = filler::prose(5);
  std::string second = filler::prose(4);
  std::string third = filler::prose(6);
  Composition c;
  c.blocks.emplace_back(heading(headline, 1));
  c.blocks.emplace_back(Paragraph{std::move(first)});
  c.blocks.emplace_back(Paragraph{std::move(second)});
  c.blocks.emplace_back(Paragraph{std::move(third)});
  c.meta.title = headline;
  return c;
}

Composition report(Rgb accent) {
  const std::string headline = filler::headline();
  Table table = generated_table(5, 4);
  const std::string company = filler::company();
  const std::string byline = fmt::format("{} - {}", company, long_date());
  std::string introduction = filler::prose(5);
  Chart volume = chart_block(ChartKind::Bar, 8, accent, "Volume by month");
  std::string findings = filler::prose(4);
  std::string recommendation = filler::prose(3);
  Chart run_rate = chart_block(ChartKind::Area, 10, accent, "Projected run rate");
  std::string outlook = filler::prose(5);

  Composition c;
  c.blocks.emplace_back(heading(headline, 1));
  c.blocks.emplace_back(styled(byline, 10, 0.42, false, true, kSans, Left));
  c.blocks.emplace_back(Paragraph{std::move(introduction)});
  c.blocks.emplace_back(heading("Findings", 2));
  c.blocks.emplace_back(std::move(volume));
  c.blocks.emplace_back(Paragraph{std::move(findings)});
  c.blocks.emplace_back(heading("Detail", 2));
  c.blocks.emplace_back(std::move(table));
  c.blocks.emplace_back(
      Callout{.text = std::move(recommendation), .title = "Recommendation", .fill = accent_tint(accent)});
  c.blocks.emplace_back(heading("Outlook", 2));
  c.blocks.emplace_back(std::move(run_rate));
  c.blocks.emplace_back(Paragraph{std::move(outlook)});
  c.header = headline;
  c.meta.title = headline;
  c.meta.subject = "Report";
  return c;
}

struct Analyte {
  std::string_view name;
  std::string_view unit;
  double low;
  double high;
};
constexpr std::array<Analyte, 6> kAnalytes = {{{"Haemoglobin", "g/dL", 13, 17},
                                               {"White cell count", "10^9/L", 4, 11},
                                               {"Platelets", "10^9/L", 150, 400},
                                               {"Sodium", "mmol/L", 135, 145},
                                               {"Potassium", "mmol/L", 3.5, 5.3},
                                               {"Creatinine", "umol/L", 60, 110}}};

Composition lab_report(Rgb accent) {
  const std::string sample = fmt::format("S-{}", digits(8));
  std::vector<std::vector<std::string>> rows;
  for (const Analyte& analyte : kAnalytes) {
    const double s = 0.3 * (analyte.high - analyte.low);
    const double value = (analyte.low - s) + (((analyte.high + s) - (analyte.low - s)) * unit());
    std::string flag;
    if (value < analyte.low) flag = "Low";
    if (value > analyte.high) flag = "High";
    rows.push_back({std::string(analyte.name), fmt::format("{:.1f}", value), std::string(analyte.unit),
                    fmt::format("{:.1f} - {:.1f}", analyte.low, analyte.high), std::move(flag)});
  }
  const std::string patient = filler::name();
  const std::string born = past_date();
  const std::string time = filler::time();
  const std::string collected = fmt::format("{} {}", today(), time);
  const std::string requested = fmt::format("Dr {}", filler::last_name());
  Chart chart = chart_block(ChartKind::Bar, 6, accent, "Result against range");
  std::string comment = filler::prose(2);

  Composition c;
  c.blocks.emplace_back(heading("Laboratory report", 1));
  c.blocks.emplace_back(KeyValues{{{"Sample", sample},
                                   {"Patient", patient},
                                   {"Date of birth", born},
                                   {"Collected", collected},
                                   {"Requested by", requested}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"Analyte", "Result", "Unit", "Reference", "Flag"},
                              .rows = std::move(rows),
                              .widths = {2.4, 0.9, 0.9, 1.4, 0.7},
                              .aligns = {Left, Right, Left, Center, Center},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(std::move(chart));
  c.blocks.emplace_back(Callout{.text = std::move(comment), .title = "Comment", .fill = accent_tint(accent)});
  c.blocks.emplace_back(styled("Results are for the sample as received. Interpret alongside the clinical picture.", 8.5,
                               0.42, false, true, kSans, Left));
  c.header = fmt::format("Laboratory report - {}", sample);
  c.footer = fmt::format("Reported {}", today());
  c.meta.title = fmt::format("Laboratory report {}", sample);
  return c;
}

Composition manual(Rgb accent) {
  const std::string company = filler::company();
  const std::string product = fmt::format("{} {}", company, filler::label());
  std::string introduction = filler::prose(4);
  std::vector<std::string> contents;
  for (int i = 0; i < 5; ++i) contents.push_back(filler::label());

  std::vector<Block> sections;
  for (int i = 1; i <= 5; ++i) {
    const std::string label = filler::label();
    std::string text = filler::prose(4);
    std::optional<std::string> warning;
    if (i % 2 == 1) warning = filler::prose(2);
    const std::string sub_label = filler::label();
    const std::string word = filler::word();
    const std::string slug = filler::slug();
    const std::string code = hex_code();
    std::string sub_text = filler::prose(3);
    sections.emplace_back(heading(fmt::format("{}. {}", i, label), 2));
    sections.emplace_back(Paragraph{std::move(text)});
    if (warning)
      sections.emplace_back(Callout{.text = *std::move(warning), .title = "Warning", .fill = {0.99, 0.94, 0.8}});
    sections.emplace_back(heading(fmt::format("{}.1 {}", i, sub_label), 3));
    sections.emplace_back(
        styled(fmt::format("$ {} --{} {}", word, slug, code), 9, 0.1, false, false, FontFamily::Courier, Left));
    sections.emplace_back(Paragraph{std::move(sub_text)});
  }
  Table table = generated_table(6, 3);
  table.striped = true;
  Chart chart = chart_block(ChartKind::Bar, 6, accent, "Throughput by mode");
  const std::string code = hex_code();

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("{} - operating manual", product), 1));
  c.blocks.emplace_back(Paragraph{std::move(introduction)});
  c.blocks.emplace_back(heading("Contents", 2));
  c.blocks.emplace_back(List{.items = std::move(contents), .ordered = true});
  for (Block& block : sections) c.blocks.push_back(std::move(block));
  c.blocks.emplace_back(heading("Specifications", 2));
  c.blocks.emplace_back(std::move(table));
  c.blocks.emplace_back(std::move(chart));
  c.header = product;
  c.footer = fmt::format("Doc {} rev A", code);
  c.meta.title = fmt::format("{} manual", product);
  return c;
}

Composition newsletter() {
  const std::string name = fmt::format("The {} Review", filler::label());
  const std::string number = digits(2);
  const std::string issue = fmt::format("Issue {} - {}", number, long_date());
  const std::string lead = filler::headline();
  // Within the pixel limit, so it cannot fail.
  std::string picture = image::fake_image_photo(1200, 420).value_or(std::string());
  std::string caption = filler::prose_sentence();
  std::string lead_story = joined_prose(6, 5);
  const std::string second = filler::headline();
  std::string second_story = joined_prose(6, 4);

  Composition c;
  c.blocks.emplace_back(styled(name, 26, 0.1, true, false, FontFamily::Times, Center));
  c.blocks.emplace_back(styled(issue, 9, 0.42, false, false, kSans, Center));
  c.blocks.emplace_back(Rule{});
  c.blocks.emplace_back(heading(lead, 2));
  c.blocks.emplace_back(Image{.data = std::make_shared<const std::string>(std::move(picture)),
                              .caption = std::move(caption),
                              .width = 483,
                              .align = Center});
  c.blocks.emplace_back(Columns{.text = std::move(lead_story), .count = 2});
  c.blocks.emplace_back(heading(second, 2));
  c.blocks.emplace_back(Columns{.text = std::move(second_story), .count = 3});
  c.header = name;
  c.meta.title = name;
  c.font = FontFamily::Times;
  return c;
}

Composition slides() {
  const std::string title = filler::headline();
  const std::string company = filler::company();
  const std::string byline = fmt::format("{} - {}", company, long_date());
  Composition c;
  c.blocks.emplace_back(Spacer{90});
  c.blocks.emplace_back(styled(title, 34, 0.1, true, false, kSans, Center));
  c.blocks.emplace_back(Spacer{14});
  c.blocks.emplace_back(styled(byline, 13, 0.42, false, false, kSans, Center));
  for (int s = 0; s < 4; ++s) {
    const std::string slide_title = filler::headline();
    std::vector<std::string> points;
    for (int p = 0; p < 4; ++p) points.push_back(filler::prose_sentence());
    c.blocks.emplace_back(PageBreak{});
    c.blocks.emplace_back(styled(slide_title, 24, 0.1, true, false, kSans, Left));
    c.blocks.emplace_back(Rule{});
    c.blocks.emplace_back(List{.items = std::move(points), .ordered = false});
  }
  c.footer = title;
  c.meta.title = title;
  c.landscape = true;
  return c;
}

}  // namespace

Composition reading_preset(Preset kind, Rgb accent) {
  switch (kind) {
    case Preset::Report: return report(accent);
    case Preset::LabReport: return lab_report(accent);
    case Preset::Manual: return manual(accent);
    case Preset::Newsletter: return newsletter();
    case Preset::Slides: return slides();
    default: return plain();
  }
}

}  // namespace tarnwhisk::fake_data::document
