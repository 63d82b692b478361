// The request for one generated PDF document: free text or one of twenty presets, with page, typography, colour,
// furniture and metadata settings and content options that append generated material. An absent optional field
// takes the composition's own value (or the default named beside it) when the document is made.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwhisk::fake_data::document {

// A colour of three components from 0 to 1.
struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;

  // Blanks at both ends and every leading "#" removed, then three characters (each doubled) or six: hexadecimal red,
  // green and blue. Anything else is no colour.
  static std::optional<Rgb> parse(std::string_view text);

  // Toward white by `t`: c + t × (1 − c) per component.
  Rgb tint(double t) const { return {r + (t * (1 - r)), g + (t * (1 - g)), b + (t * (1 - b))}; }
  static Rgb grey(double level) { return {level, level, level}; }
  bool operator==(const Rgb&) const = default;
};

enum class Preset : std::uint8_t {
  Plain,
  Invoice,
  Contract,
  Report,
  Letter,
  Resume,
  Payslip,
  Statement,
  Receipt,
  PurchaseOrder,
  Form,
  Memo,
  Newsletter,
  Manual,
  Certificate,
  Timesheet,
  PackingSlip,
  LabReport,
  Nda,
  Slides,
};

inline constexpr std::string_view kPresetNames[] = {
    "plain",       "invoice",   "contract",       "report",     "letter", "resume",     "payslip",
    "statement",   "receipt",   "purchase-order", "form",       "memo",   "newsletter", "manual",
    "certificate", "timesheet", "packing-slip",   "lab-report", "nda",    "slides"};

enum class PageSize : std::uint8_t { A4, A3, A5, Letter, Legal, Tabloid };
enum class Orientation : std::uint8_t { Portrait, Landscape };
enum class FontFamily : std::uint8_t { Helvetica, Times, Courier };
enum class ChartKind : std::uint8_t { Bar, Line, Pie, Area };

// Portrait width and height in points.
std::pair<double, double> page_box(PageSize size);

// Document information; the ones given replace those of the composition.
struct Meta {
  std::optional<std::string> title;
  std::optional<std::string> author;
  std::optional<std::string> subject;
  std::optional<std::string> keywords;
  std::optional<std::string> creator;
};

struct TableRequest {
  std::uint64_t rows = 0;
  std::uint64_t columns = 0;
};

struct ChartRequest {
  ChartKind kind = ChartKind::Bar;
  std::uint64_t points = 0;
};

struct ColumnsRequest {
  std::uint64_t count = 0;
  std::uint64_t paragraphs = 0;
};

struct PdfSpec {
  std::optional<std::string> text;
  Preset preset = Preset::Plain;
  PageSize page_size = PageSize::A4;
  std::optional<Orientation> orientation;
  std::optional<double> margin;  // 56; from 12 to a quarter of the page's shorter side when given
  std::optional<FontFamily> font;
  std::optional<Rgb> accent;  // drawn from the accent table when absent
  std::uint64_t pages = 1;    // 0 acts as 1
  bool repeat = false;
  std::optional<std::string> title;
  std::optional<std::string> header;  // present and empty: no header
  std::optional<std::string> footer;
  std::optional<std::string> watermark;
  std::optional<bool> page_numbers;
  Meta meta;
  std::uint64_t paragraphs = 0;
  std::vector<TableRequest> tables;
  std::vector<std::uint64_t> lists;
  std::vector<std::uint64_t> key_values;
  std::uint64_t callouts = 0;
  std::vector<ChartRequest> charts;
  std::optional<ColumnsRequest> columns;
};

// The bounds on what one request may ask for, checked before anything is generated.
inline constexpr std::uint64_t kMaxItems = 10'000;
inline constexpr std::uint64_t kMaxColumns = 100;
// A table is laid out, painted and written at a few hundred thousand cells a second, and its document takes some 150
// bytes of base64 text a cell: this many cells keep the largest table under a second and its file within what a
// template may answer.
inline constexpr std::uint64_t kMaxTableCells = std::uint64_t{1} << 18;

// The eight accent colours, indexed by the top three bits of one draw.
extern const Rgb kAccents[8];

}  // namespace tarnwhisk::fake_data::document
