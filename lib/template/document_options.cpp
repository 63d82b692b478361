/*
 * Reads the keyword arguments of a document function into a PdfSpec and has the generator compose
 * it. document_request works through the options in a fixed order, and TRY returns at the first
 * one that fails, so a call with two bad options reports only the earlier. Word options are
 * matched against the tables below, while the given_ helpers tell an absent option from one given
 * as zero or false. document_from_args adds the generator step and rewords its failure, so both
 * functions fail with template errors.
 */
#include "template/document_options.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "fake_data/arguments.h"
#include "fake_data/document/generator.h"
#include "support/regex.h"
#include "support/text.h"

namespace tarnwhisk::templates {

namespace {

namespace document = fake_data::document;
using fake_data::FakeArgs;
using fake_data::template_error;

// Only the bytes A to Z change. The bytes of a multi-byte UTF-8 character lie outside that range
// and pass through untouched, whatever the locale.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The comparison is exact, so the names in a table must be lower case: callers lower the word
// before they ask. The first matching row wins.
template <typename T, std::size_t N>
std::optional<T> lookup(std::string_view word, const std::array<std::pair<std::string_view, T>, N>& table) {
  for (const auto& [name, value] : table) {
    if (name == word) return value;
  }
  return std::nullopt;
}

Failure unknown(std::string_view option, std::string_view message) {
  return Failure(template_error(fmt::format("{}: {}", option, message)));
}

// The text is trimmed, lowered and has its underscores turned into hyphens before the comparison,
// so " Two_Words " is looked up as "two-words". The names in kPresetNames must therefore be lower
// case and hyphenated.
Result<document::Preset> read_preset(std::string_view given) {
  std::string word = ascii_lower(support::trim(given));
  std::ranges::replace(word, '_', '-');
  for (std::size_t i = 0; i < std::size(document::kPresetNames); ++i) {
    // The position in the name list becomes the enumerator, so kPresetNames must keep the order of
    // Preset, counted from zero.
    if (document::kPresetNames[i] == word) return static_cast<document::Preset>(i);
  }
  return unknown("preset", fmt::format("unknown preset {}; try one of {}", support::debug_quote(given),
                                       support::join(document::kPresetNames, ", ")));
}

// Several names may share one value, as "tabloid" and "ledger" do. The size in the type must equal
// the number of rows: a spare slot would hold an empty name, which an empty word would match.
constexpr std::array<std::pair<std::string_view, document::PageSize>, 7> kPageSizes = {{
    {"a4", document::PageSize::A4},
    {"a3", document::PageSize::A3},
    {"a5", document::PageSize::A5},
    {"letter", document::PageSize::Letter},
    {"legal", document::PageSize::Legal},
    {"tabloid", document::PageSize::Tabloid},
    {"ledger", document::PageSize::Tabloid},
}};
constexpr std::array<std::pair<std::string_view, document::Orientation>, 4> kOrientations = {{
    {"portrait", document::Orientation::Portrait},
    {"tall", document::Orientation::Portrait},
    {"landscape", document::Orientation::Landscape},
    {"wide", document::Orientation::Landscape},
}};
constexpr std::array<std::pair<std::string_view, document::FontFamily>, 10> kFonts = {{
    {"helvetica", document::FontFamily::Helvetica},
    {"sans", document::FontFamily::Helvetica},
    {"arial", document::FontFamily::Helvetica},
    {"sans-serif", document::FontFamily::Helvetica},
    {"times", document::FontFamily::Times},
    {"serif", document::FontFamily::Times},
    {"roman", document::FontFamily::Times},
    {"courier", document::FontFamily::Courier},
    {"mono", document::FontFamily::Courier},
    {"monospace", document::FontFamily::Courier},
}};
constexpr std::array<std::pair<std::string_view, document::ChartKind>, 6> kCharts = {{
    {"bar", document::ChartKind::Bar},
    {"column", document::ChartKind::Bar},
    {"line", document::ChartKind::Line},
    {"pie", document::ChartKind::Pie},
    {"donut", document::ChartKind::Pie},
    {"area", document::ChartKind::Area},
}};

// The value of a word option, matched after lower-casing; none when the option is absent.
template <typename T, std::size_t N>
Result<std::optional<T>> read_word(const FakeArgs& args, std::string_view option, std::string_view noun,
                                   const std::array<std::pair<std::string_view, T>, N>& table, std::string_view hint) {
  const std::optional<std::string_view> given = args.text(option);
  if (!given) return std::nullopt;
  const std::string word = ascii_lower(*given);
  if (const std::optional<T> chosen = lookup(word, table)) return chosen;
  // The message quotes the word as it was looked up, that is, lower-cased. The hint names the main
  // choices and leaves out synonyms such as "wide".
  return unknown(option, fmt::format("unknown {} {}; try {}", noun, support::debug_quote(word), hint));
}

// An optional "+" and one or more digits, nothing else, no overflow.
std::optional<std::uint64_t> point_count(std::string_view text) {
  // from_chars accepts no plus sign, so it is removed first: "+12" reads as 12, while "+" alone
  // leaves nothing and is refused. The digit check also refuses "++1" and "-1".
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // 18446744073709551616 is one more than 64 bits hold; from_chars reports that as an error and
  // the count is refused, not wrapped.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<document::ChartRequest> read_chart(std::string_view given) {
  std::string_view kind_text = given;
  // Used when the text has no colon: "pie" asks for 8 points and "Pie: 12" for 12, since only the
  // count is trimmed. "pie:" replaces the default with an empty count and fails. The kind is
  // checked first, so its error wins when both halves are wrong.
  std::string_view count_text = "8";
  if (const auto halves = support::split_once(given, ":")) {
    kind_text = halves->first;
    count_text = halves->second;
  }
  const std::string kind = ascii_lower(kind_text);
  const std::optional<document::ChartKind> chosen = lookup(kind, kCharts);
  if (!chosen)
    return unknown("chart", fmt::format("unknown chart {}; try bar, line, pie or area", support::debug_quote(kind)));
  const std::optional<std::uint64_t> points = point_count(support::trim(count_text));
  if (!points)
    return Failure(template_error(fmt::format("chart wants KIND:POINTS, got {}", support::debug_quote(given))));
  return document::ChartRequest{.kind = *chosen, .points = *points};
}

// Whether a count was given: the reading's fallback shows through only when it was not.
std::optional<std::uint64_t> given_count(const FakeArgs& args, std::string_view name) {
  // Two readings with different fallbacks reveal absence. An absent option reads 0 and then 1,
  // giving none; a given 0 reads 0 both times and is kept; any other value is settled by the first
  // reading.
  const std::uint64_t value = args.count(name, 0);
  if (value == 0 && args.count(name, 1) == 1) return std::nullopt;
  return value;
}

std::optional<bool> given_flag(const FakeArgs& args, std::string_view name) {
  // The same probe for a switch: a given false stays false under both fallbacks, an absent one
  // turns true under the second.
  const bool value = args.flag(name, false);
  if (!value && args.flag(name, true)) return std::nullopt;
  return value;
}

std::optional<double> given_real(const FakeArgs& args, std::string_view name) {
  const double value = args.real(name, 0);
  if (value == 0 && args.real(name, 1) == 1) return std::nullopt;
  return value;
}

std::optional<std::string> given_text(const FakeArgs& args, std::string_view name) {
  if (const auto text = args.text(name)) return std::string(*text);
  return std::nullopt;
}

}  // namespace

Result<document::PdfSpec> document_request(const json::Object& arguments) {
  const FakeArgs args(arguments);
  document::PdfSpec spec;
  if (const auto preset = args.text("preset")) spec.preset = TRY(read_preset(*preset));
  // The size is assigned only when given, so otherwise the default of PdfSpec stands. Orientation
  // and font are stored as optionals, absence included.
  if (const auto size =
          TRY(read_word(args, "page_size", "page size", kPageSizes, "a4, a3, a5, letter, legal or tabloid"))) {
    spec.page_size = *size;
  }
  spec.orientation = TRY(read_word(args, "orientation", "orientation", kOrientations, "portrait or landscape"));
  spec.font = TRY(read_word(args, "font", "font", kFonts, "helvetica, times or courier"));
  if (const auto accent = args.text("accent")) {
    spec.accent = document::Rgb::parse(*accent);
    if (!spec.accent) {
      return Failure(template_error(fmt::format("accent wants a hex colour, got {}", support::debug_quote(*accent))));
    }
  }
  if (const auto chart = args.text("chart")) spec.charts.push_back(TRY(read_chart(*chart)));
  spec.paragraphs = args.count("paragraphs", 0);
  spec.callouts = args.count("callouts", 0);
  // A given table_rows=0 still adds a table, whereas zero for list or key_values below counts as
  // absent. table_columns matters only together with table_rows.
  if (const auto rows = given_count(args, "table_rows")) {
    spec.tables.push_back({.rows = *rows, .columns = args.count("table_columns", 3)});
  }
  if (const std::uint64_t items = args.count("list", 0); items > 0) spec.lists.push_back(items);
  if (const std::uint64_t pairs = args.count("key_values", 0); pairs > 0) spec.key_values.push_back(pairs);
  // column_paragraphs is raised to at least 4: 2 becomes 4 and 9 stays 9. It is ignored when
  // columns is absent.
  if (const auto columns = given_count(args, "columns")) {
    spec.columns = document::ColumnsRequest{
        .count = *columns, .paragraphs = std::max<std::uint64_t>(args.count("column_paragraphs", 4), 4)};
  }
  spec.pages = args.count("pages", 1);
  spec.text = given_text(args, "text");
  spec.title = given_text(args, "title");
  spec.repeat = args.flag("repeat", false);
  spec.margin = given_real(args, "margin");
  spec.watermark = given_text(args, "watermark");
  spec.header = given_text(args, "header");
  spec.footer = given_text(args, "footer");
  spec.page_numbers = given_flag(args, "page_numbers");
  // The one title option fills both the document's own title and its metadata.
  spec.meta.title = given_text(args, "title");
  spec.meta.author = given_text(args, "author");
  spec.meta.subject = given_text(args, "subject");
  spec.meta.keywords = given_text(args, "keywords");
  return spec;
}

Result<document::Composed> document_from_args(const json::Object& arguments) {
  const document::PdfSpec spec = TRY(document_request(arguments));
  // Errors of the options have already left through TRY as template errors; only the generator's
  // own error still needs rewording.
  Result<document::Composed> composed = document::fake_pdf_document(spec);
  if (!composed) return Failure(fake_data::as_template_error(composed.error()));
  return composed;
}

}  // namespace tarnwhisk::templates
