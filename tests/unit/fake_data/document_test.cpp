/*
 * Follows a fake PDF from its smallest parts to the finished file. Character widths decide how
 * text wraps, the layout turns the blocks of a Doc into pages of atoms with known heights, and the
 * generator composes a PdfSpec into a base64 file with its page count. Layout tests look at the
 * atoms, generator tests search the decoded bytes for text operators. Content is drawn at random,
 * so tests that depend on what is drawn set the seed right before composing.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "fake_data/document/blocks.h"
#include "fake_data/document/composition.h"
#include "fake_data/document/generator.h"
#include "fake_data/document/layout.h"
#include "fake_data/document/metrics.h"
#include "fake_data/document/pdf_file.h"
#include "fake_data/document/values.h"
#include "fake_data/image/raster.h"
#include "fake_data/rng.h"
#include "support/base64.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::fake_data::document {
namespace {

constexpr Font kHelvetica{FontFamily::Helvetica, false, false};
constexpr Font kCourier{FontFamily::Courier, false, false};

TEST(Metrics, MeasuresPerCharacterWithThePublishedWidths) {
  // Widths are thousandths of the font size: H 722, e 556, l 222 twice and o 556 make 2278, which
  // is 22.78 at size 10. The slanted face has the same widths.
  EXPECT_NEAR(text_width("Hello", kHelvetica, 10), 22.78, 1e-9);
  EXPECT_NEAR(text_width("Hello", {FontFamily::Helvetica, false, true}, 10), 22.78, 1e-9);
  EXPECT_NEAR(text_width("Hello", {FontFamily::Courier, true, false}, 10), 30, 1e-9);
  EXPECT_NEAR(text_width("\u00e9", {FontFamily::Times, false, false}, 10), 5.56, 1e-9);
  // The euro sign is three bytes in UTF-8 but one character, so it takes one Courier cell of 0.6 ×
  // 10 points, not three.
  EXPECT_NEAR(text_width("\u20ac", kCourier, 10), 6, 1e-9);
  // At size 1000 the widths can be read off directly; the sum lists them in the order of the
  // characters.
  EXPECT_NEAR(text_width("'`@MWim~", {FontFamily::Times, true, true}, 1000),
              278 + 333 + 832 + 889 + 889 + 278 + 778 + 570, 1e-6);
}

TEST(Metrics, WrapsWordsAndCutsLongOnes) {
  using Lines = std::vector<std::string>;
  // Text without a word still gives one line, an empty one, so the result is not empty. Newlines
  // count as blanks.
  EXPECT_EQ(wrap("", kHelvetica, 100, 10), Lines{""});
  EXPECT_EQ(wrap("   ", kHelvetica, 100, 10), Lines{""});
  EXPECT_EQ(wrap("\n\n", kHelvetica, 100, 10), Lines{""});
  EXPECT_EQ(wrap("a  b\nc", kHelvetica, 100, 10), Lines{"a b c"});
  // A Courier character is 6 points wide at size 10, so a width of 20 holds three (18) but not
  // four (24).
  EXPECT_EQ(wrap("abcdefgh", kCourier, 20, 10), (Lines{"abc", "def", "gh"}));
  EXPECT_EQ(wrap("xx abcdefgh yy", kCourier, 20, 10), (Lines{"xx", "abc", "def", "gh", "yy"}));
  // Not even one character fits into 1 point. Each line takes one all the same, or cutting the
  // word would never get to its end.
  EXPECT_EQ(wrap("ab", kCourier, 1, 10), (Lines{"a", "b"}));
  EXPECT_EQ(wrap("abc def", kCourier, 42, 10), (Lines{"abc def"}));  // exactly as wide fits
}

TEST(Metrics, EncodesWindows1252PerCharacter) {
  // Windows-1252 has the en dash at 0x96 and the euro sign at 0x80, which are not their Unicode
  // numbers; é keeps its number, 0xE9.
  EXPECT_EQ(win_ansi("Caf\u00e9 \u2013 5 \u20ac"), "\x43\x61\x66\xe9\x20\x96\x20\x35\x20\x80");
  // One question mark per character, not one for each of its three UTF-8 bytes. The currency test
  // below relies on this mark to notice a symbol that cannot be encoded.
  EXPECT_EQ(win_ansi("\u65e5\u672c"), "??");
}

TEST(PdfSyntax, WritesShortestRealsEscapesAndTextStrings) {
  EXPECT_EQ(pdf::real(595), "595");
  EXPECT_EQ(pdf::real(0.1), "0.1");
  // The digits are the shortest that name the same single-precision number, so the rest of the
  // double is dropped.
  EXPECT_EQ(pdf::real(0.7071067811865476), "0.70710677");
  EXPECT_EQ(pdf::real(-0.0), "0");
  // A huge margin puts coordinates beyond the single-precision range; PDF has no infinity.
  EXPECT_EQ(pdf::real(1e300), "340282346638528859811704183484516925440");
  EXPECT_EQ(pdf::real(-1e300), "-340282346638528859811704183484516925440");
  // PDF cannot write NaN either, so it becomes 0 and the file can still be parsed.
  EXPECT_EQ(pdf::real(std::nan("")), "0");
  // Bare parentheses could end the string early, and a PDF reader takes a raw carriage return in a
  // literal string for a line feed, so both are escaped along with the backslash.
  EXPECT_EQ(pdf::literal("a(b)\\c\rd"), "(a\\(b\\)\\\\c\\rd)");
  EXPECT_EQ(pdf::text_string("Plain"), "(Plain)");
  // Text beyond ASCII is written as hexadecimal UTF-16 in big-endian order after the mark FEFF: é
  // is 00E9 and the euro sign 20AC.
  EXPECT_EQ(pdf::text_string("Caf\u00e9 \u20ac"), "<FEFF00430061006600E9002020AC>");
}

TEST(Values, MoneyHasTwoDecimalsAfterTheCurrency) {
  const Currency euro{"\u20ac"};
  EXPECT_EQ(euro.money(1234.5), "\u20ac1234.50");
  // Rounding works on the stored binary value. 1.125 is exact, and the tie goes to the even digit,
  // 1.12; 2.675 is stored slightly below itself and gives 2.67; 0.005 is stored slightly above and
  // gives 0.01.
  EXPECT_EQ(euro.money(1.125), "\u20ac1.12");
  EXPECT_EQ(euro.money(2.675), "\u20ac2.67");
  EXPECT_EQ(euro.money(0.005), "\u20ac0.01");
  EXPECT_EQ(euro.money(-3.2), "\u20ac-3.20");
  // The currency, the date and the digits are drawn anew each round, which gives the rarer
  // currencies a chance to turn up.
  for (int i = 0; i < 200; ++i) {
    const std::string text = Currency::draw().text;
    // A symbol the PDF text encoding lacks falls back to a code and a blank.
    EXPECT_EQ(win_ansi(text).find('?'), std::string::npos) << text;
    const std::string date = past_date();
    EXPECT_NE(date, today());
    EXPECT_EQ(digits(6).size(), 6U);
  }
}

TEST(Request, ReadsAccentColoursStrictly) {
  // Blanks around the colour are ignored and each short digit is doubled: a becomes aa, 170 / 255
  // = 0.667, and c becomes cc, 204 / 255 = 0.8.
  const std::optional<Rgb> short_form = Rgb::parse("  #abc ");
  ASSERT_TRUE(short_form);
  EXPECT_NEAR(short_form->r, 0.667, 1e-3);
  EXPECT_NEAR(short_form->b, 0.8, 1e-3);
  // More than one leading # is accepted; strictness concerns the number of digits and their being
  // hexadecimal.
  EXPECT_EQ(Rgb::parse("##ffffff"), (Rgb{1, 1, 1}));
  EXPECT_FALSE(Rgb::parse("#abcd"));
  EXPECT_FALSE(Rgb::parse("#gggggg"));
}

// Makes a document of equal one-line blocks. The layout tests use it to fill a page to a known
// depth, given that 39 such lines fill one.
Doc text_doc(std::size_t lines) {
  Doc doc;
  for (std::size_t i = 0; i < lines; ++i) doc.blocks.emplace_back(TextLine{"line"});
  return doc;
}

// Null for an atom of another kind. The pointer leads into the atom itself, so the layout has to
// outlive it.
const layout::TextAtom* text_of(const layout::Atom& atom) { return std::get_if<layout::TextAtom>(&atom); }

TEST(Layout, PutsThirtyNineTextLinesOnAnA4Page) {
  const layout::Layout laid = layout::lay_out(text_doc(40));
  ASSERT_EQ(laid.pages.size(), 2U);
  std::size_t first_page = 0;
  // Gaps are atoms of their own, so only the text atoms are counted.
  for (const layout::Atom& atom : laid.pages[0]) first_page += text_of(atom) != nullptr;
  EXPECT_EQ(first_page, 39U);
  // The gap that ended the page is not carried over.
  ASSERT_NE(text_of(laid.pages[1].front()), nullptr);
}

TEST(Layout, KeepsAHeadingWithWhatFollowsAndRepeatsTableHeaders) {
  // Under 37 lines there is no room for both the heading and its paragraph. The heading must move
  // with the body instead of being left at the foot of the page.
  Doc doc = text_doc(37);
  doc.blocks.emplace_back(Heading{"Title", 1});
  doc.blocks.emplace_back(Paragraph{"body"});
  const layout::Layout laid = layout::lay_out(doc);
  ASSERT_EQ(laid.pages.size(), 2U);
  // The title, its rule and the gap after it moved; the gap of 2 before it stayed.
  EXPECT_TRUE(std::holds_alternative<layout::GapAtom>(laid.pages[0].back()));
  ASSERT_NE(text_of(laid.pages[1][0]), nullptr);
  EXPECT_EQ(text_of(laid.pages[1][0])->text, "Title");

  Doc table_doc;
  Table table;
  table.header = {"a", "b"};
  // The rows have one cell for two columns, so a short row must be accepted too. Sixty of them
  // need a second page, which has to begin with the header row.
  for (int i = 0; i < 60; ++i) table.rows.push_back({"x"});
  table_doc.blocks.emplace_back(table);
  const layout::Layout rows = layout::lay_out(table_doc);
  ASSERT_EQ(rows.pages.size(), 2U);
  const auto* top = std::get_if<layout::RowAtom>(&rows.pages[1][0]);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->cells, (std::vector<std::string>{"a", "b"}));
}

TEST(Layout, MovesAnInlineKeyWithItsValue) {
  Doc doc = text_doc(39);
  doc.blocks.emplace_back(KeyValues{{{"Key", "value"}}});
  const layout::Layout laid = layout::lay_out(doc);
  ASSERT_EQ(laid.pages.size(), 2U);
  // The key takes no height, so it fitted on the full page; it moves on with the value that did not.
  ASSERT_NE(text_of(laid.pages[1][0]), nullptr);
  EXPECT_EQ(text_of(laid.pages[1][0])->text, "Key");
  // The key takes no height so that the value after it lands on the same line.
  EXPECT_EQ(text_of(laid.pages[1][0])->line_height, 0);
  EXPECT_EQ(text_of(laid.pages[1][1])->text, "value");
  // The first page ends with the gap after its last line: the key was taken back from it.
  EXPECT_TRUE(std::holds_alternative<layout::GapAtom>(laid.pages[0].back()));
}

TEST(Layout, LeavesOutAUnitTallerThanAPageAndPadsToThePageCount) {
  Doc doc = text_doc(1);
  doc.blocks.emplace_back(Spacer{2000});
  doc.blocks.emplace_back(PageBreak{});
  doc.blocks.emplace_back(PageBreak{});
  doc.pages = 3;
  const layout::Layout laid = layout::lay_out(doc);
  // Pages are named from 1. The spacer of 2000 points fits on no page, so it is left out and
  // reported, and the layout goes on with the blocks after it.
  EXPECT_EQ(laid.dropped_pages, std::vector<std::uint32_t>{1});
  EXPECT_EQ(laid.pages.size(), 3U);
  // A table with no columns adds nothing, not even its gap.
  Doc empty;
  empty.blocks.emplace_back(Table{});
  // Even a document with nothing to show has one page, so pages[0] exists.
  EXPECT_TRUE(layout::lay_out(empty).pages[0].empty());
}

TEST(Layout, GoesOnWithColumnsTallerThanAPageAfterWhatIsLeftOfIt) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += fmt::format("word{} ", i);
  // The height a page has for content: 842 points less the top margin of 56 and the space kept at
  // the bottom.
  const double usable = 842 - 56 - layout::kContentBottom;
  for (const std::uint64_t count : {1, 3}) {
    // Ten lines and a heading use up part of the first page, so the first part of the columns is
    // shorter than the one on the next page.
    Doc doc = text_doc(10);
    doc.blocks.emplace_back(Heading{"Title", 1});
    doc.blocks.emplace_back(Columns{.text = text, .count = count});
    const layout::Layout laid = layout::lay_out(doc);
    EXPECT_TRUE(laid.dropped_pages.empty());
    std::vector<std::string> shown;
    std::vector<std::size_t> depths;
    for (const std::vector<layout::Atom>& page : laid.pages) {
      double used = 0;
      for (const layout::Atom& atom : page) {
        used += layout::height_of(atom);
        const auto* part = std::get_if<layout::ColumnsAtom>(&atom);
        if (part == nullptr) continue;
        depths.push_back(part->columns.front().size());
        // Reading goes down one column, then down the next, then on to the following page. The
        // first column is the deepest, as the lines left over are missing from the later ones.
        for (const std::vector<std::string>& column : part->columns) {
          EXPECT_LE(column.size(), part->columns.front().size());
          shown.insert(shown.end(), column.begin(), column.end());
        }
      }
      EXPECT_LE(used, usable);
    }
    // Every line once, in reading order; the heading stays with the part under it on the first page.
    const double width = (595 - (2 * 56) - (16 * static_cast<double>(count - 1))) / static_cast<double>(count);
    EXPECT_EQ(shown, wrap(text, kHelvetica, width, 11));
    ASSERT_GE(depths.size(), 3U);
    EXPECT_TRUE(std::ranges::any_of(laid.pages[0], [](const layout::Atom& atom) {
      return text_of(atom) != nullptr && text_of(atom)->text == "Title";
    }));
    EXPECT_TRUE(std::holds_alternative<layout::ColumnsAtom>(laid.pages[0].back()));
    // The second part has a page to itself, so its depth is the number of whole lines of 14.52
    // points that fit.
    EXPECT_EQ(depths[1], static_cast<std::size_t>(usable / 14.52));
  }
}

TEST(Layout, PlacesPicturesAndLeavesOutWhatDoesNotDecode) {
  Doc doc;
  const auto picture = [](std::string data, double width) {
    return Image{.data = std::make_shared<const std::string>(std::move(data)),
                 .caption = "caption",
                 .width = width,
                 .align = Align::Center};
  };
  doc.blocks.emplace_back(picture("not base64!", 100));
  // This is valid base64, but the bytes are only the start of a GIF, so it fails at the picture
  // and not at the encoding as the one before does.
  doc.blocks.emplace_back(picture(support::base64_encode("GIF89a"), 100));
  // A 4 × 2 picture drawn 1000 points wide is limited to the content width, 483.
  doc.blocks.emplace_back(picture(unwrap(image::fake_png(4, 2, "#123456")), 1000));
  const layout::Layout laid = layout::lay_out(doc);
  ASSERT_FALSE(laid.pages[0].empty());
  const auto* placed = std::get_if<layout::ImageAtom>(&laid.pages[0][0]);
  ASSERT_NE(placed, nullptr);
  // The limited width is 483, and the height follows from the proportions, 483 × 2 / 4 = 241.5.
  // With no room left over, centring gives x = 0.
  EXPECT_EQ(placed->width, 483);
  EXPECT_EQ(placed->height, 241.5);
  EXPECT_EQ(placed->x, 0);
  std::size_t captions = 0;
  for (const layout::Atom& atom : laid.pages[0]) captions += text_of(atom) != nullptr;
  // Three pictures had a caption and one is left: a picture that does not decode takes its caption
  // with it.
  EXPECT_EQ(captions, 1U);
  // Taller than a page: left out, its caption kept, its page named.
  Doc tall;
  // 400 points wide at 1 × 4 is 1600 high, more than a page of 842.
  tall.blocks.emplace_back(picture(unwrap(image::fake_png(1, 4, "#123456")), 400));
  const layout::Layout dropped = layout::lay_out(tall);
  EXPECT_EQ(dropped.dropped_pages, std::vector<std::uint32_t>{1});
}

std::string pdf_of(const Composed& composed) { return unwrap(support::base64_decode(composed.pdf_base64)); }

TEST(Generator, ComposesTextDocumentsAndRefusesOversizedRequests) {
  PdfSpec spec;
  spec.text = "first\r\n\n  second\n";
  spec.accent = Rgb{0, 0, 0};
  const Composed composed = unwrap(fake_pdf_document(spec));
  const std::string file = pdf_of(composed);
  // The second line is a PDF comment of four bytes above 127, which tells other programs that the
  // file is binary.
  EXPECT_TRUE(file.starts_with("%PDF-1.5\n%\xBB\xAD\xC0\xDE\n"));
  EXPECT_TRUE(file.ends_with("%%EOF\n"));
  EXPECT_EQ(composed.page_count, 1U);
  // Lines are wrapped like paragraphs, so blanks at their start do not show.
  EXPECT_NE(file.find("(second) Tj"), std::string::npos);
  EXPECT_NE(file.find("(Page 1 of 1) Tj"), std::string::npos);

  spec.pages = 10'001;
  EXPECT_EQ(error_of(fake_pdf_document(spec)), "pages 10001 is too large (at most 10000)");
  spec.pages = 1;
  spec.text = std::string(10'000, '\n');
  EXPECT_TRUE(fake_pdf_document(spec));
  spec.text->push_back('x');
  EXPECT_EQ(error_of(fake_pdf_document(spec)), "text lines 10001 is too large (at most 10000)");
  spec.text = "x";
  spec.tables.push_back({.rows = 2, .columns = 101});
  EXPECT_EQ(error_of(fake_pdf_document(spec)), "table_columns 101 is too large (at most 100)");
  // 27 columns are within their limit, but the product is checked too: 10,000 × 27 = 270,000
  // cells.
  spec.tables.back() = {.rows = 10'000, .columns = 27};
  EXPECT_EQ(error_of(fake_pdf_document(spec)), "table cells 270000 is too large (at most 262144)");
}

TEST(Generator, RepeatsTheTitleWithEveryCopyAndDrawsTheAccentFirst) {
  PdfSpec spec;
  spec.text = "body";
  spec.title = "Heading";
  spec.pages = 3;
  spec.repeat = true;
  // An empty header means no running header, so only the headings themselves can add to the count
  // below.
  spec.header = "";
  set_seed(21);
  const Composed composed = unwrap(fake_pdf_document(spec));
  EXPECT_EQ(composed.page_count, 3U);
  const std::string file = pdf_of(composed);
  std::size_t titles = 0;
  for (std::size_t at = file.find("(Heading) Tj"); at != std::string::npos; at = file.find("(Heading) Tj", at + 1)) {
    ++titles;
  }
  EXPECT_EQ(titles, 3U);
}

TEST(Generator, AnEmptyHeaderRemovesThePresetsAndAHugeMarginKeepsHalfThePage) {
  PdfSpec spec;
  spec.preset = Preset::Invoice;
  // The running header sits 14 points above the content top: 842 - 56 + 14.
  EXPECT_NE(pdf_of(unwrap(fake_pdf_document(spec))).find(" 800 Td"), std::string::npos);
  // Unset and empty differ: without a value the preset's header stays, an empty one removes it.
  spec.header = "";
  EXPECT_EQ(pdf_of(unwrap(fake_pdf_document(spec))).find(" 800 Td"), std::string::npos);
  // The footer starts at the margin, which is at most a quarter of the page's width.
  for (const double margin : {1e300, std::numeric_limits<double>::infinity(), 149.0}) {
    spec.margin = margin;
    EXPECT_NE(pdf_of(unwrap(fake_pdf_document(spec))).find("\n148.75 46 Td"), std::string::npos) << margin;
  }
  spec.margin = std::numeric_limits<double>::quiet_NaN();
  // A NaN margin ends up at 12, not at the upper limit.
  EXPECT_NE(pdf_of(unwrap(fake_pdf_document(spec))).find("\n12 46 Td"), std::string::npos);
}

TEST(Generator, EveryPresetMakesAFileUnderOneSeed) {
  for (std::size_t i = 0; i < std::size(kPresetNames); ++i) {
    PdfSpec spec;
    // Relies on kPresetNames having one name per enumerator, numbered from 0; a preset without a
    // name would not be visited.
    spec.preset = static_cast<Preset>(i);
    spec.paragraphs = 1;
    spec.charts.push_back({.kind = ChartKind::Pie, .points = 1});
    set_seed(8);
    const Composed first = unwrap(fake_pdf_document(spec));
    EXPECT_TRUE(pdf_of(first).starts_with("%PDF-1.5")) << kPresetNames[i];
    EXPECT_TRUE(first.dropped_pages.empty()) << kPresetNames[i];
  }
  // The same content under one seed; only the clock may differ.
  const auto blocks_of = [] {
    set_seed(8);
    const Composition composition = preset(Preset::Invoice, Rgb{});
    // Header and footer are read without a check, so the Invoice preset has to set both.
    return composition.meta.title.value_or("") + *composition.header + *composition.footer;
  };
  EXPECT_EQ(blocks_of(), blocks_of());
}

TEST(Compositions, GenerateTablesAndChartsOfTheirShape) {
  // Asking for no columns still gives one, the description.
  const Table one = generated_table(0, 0);
  EXPECT_EQ(one.header, std::vector<std::string>{"Description"});
  EXPECT_TRUE(one.rows.empty());
  const Table four = generated_table(2, 4);
  EXPECT_EQ(four.header.size(), 4U);
  EXPECT_EQ(four.rows[1][1].size(), 6U);
  const Chart chart = chart_block(ChartKind::Line, 14, Rgb{}, std::nullopt);
  // Month names start again after twelve: label 12 is January, label 13 February.
  EXPECT_EQ(chart.labels[12], "Jan");
  EXPECT_EQ(chart.labels[13], "Feb");
  for (const double v : chart.values) {
    EXPECT_GE(v, 12);
    EXPECT_LT(v, 100);
  }
}

}  // namespace
}  // namespace tarnwhisk::fake_data::document
