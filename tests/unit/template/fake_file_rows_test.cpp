/*
 * Checks the template functions that make images and documents, and how their options are read.
 * Functions are fetched by name from the function table and called with JSON arguments, without a
 * template. They answer in Base64, bare or behind a data URI prefix, and the tests decode it to
 * look at the first bytes of the file. The DocumentOptions tests mostly stop before that, at the
 * options as read or at the error.
 */
#include <string>

#include "fake_data/rng.h"
#include "support/base64.h"
#include "template/document_options.h"
#include "template/fake_functions.h"
#include "tests/unit/template/render.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {
namespace {

namespace document = fake_data::document;

Result<json::Value> call(std::string_view name, const json::Value& arguments) {
  return fake_functions().at(std::string(name))(arguments.as_object());
}

// For calls that must succeed; expected failures go through `call` and error_of instead.
std::string text_of(std::string_view name, const json::Value& arguments) {
  return std::string(unwrap(call(name, arguments)).as_string());
}

// The number covers the whole table, so adding or removing a template function means changing it
// here.
TEST(FakeFileRows, CompleteTheTableOfTemplateFunctions) { EXPECT_EQ(fake_functions().size(), 129U); }

// In the size check the width 4294967297 is 2^32 + 1. It is capped at 4294967295, and times the
// height of 2 that makes the 8589934590 pixels in the message.
TEST(FakeFileRows, AnswerBase64TextOrDataUris) {
  EXPECT_EQ(text_of("fake_png_data_uri", R"({"width": 0})"_json), "data:image/png;base64,");
  const std::string uri = text_of("fake_png_data_uri", R"({"width": 2, "height": 2})"_json);
  // Has to hold before the next step, which cuts off exactly these 22 characters.
  ASSERT_TRUE(uri.starts_with("data:image/png;base64,"));
  const std::string png = unwrap(support::base64_decode(std::string_view(uri).substr(22)));
  EXPECT_TRUE(png.starts_with("\x89PNG"));
  const std::string pdf = unwrap(support::base64_decode(text_of("fake_pdf", R"({"text": 5, "pages": 0})"_json)));
  EXPECT_TRUE(pdf.starts_with("%PDF-1.5\n"));
  EXPECT_TRUE(
      text_of("fake_document_data_uri", R"({"preset": "memo"})"_json).starts_with("data:application/pdf;base64,"));
  // A huge size saturates and meets the pixel limit instead of wrapping to one pixel.
  EXPECT_EQ(error_of(call("fake_png", R"({"width": 4294967297, "height": 2})"_json)),
            "template error: pixel count 8589934590 is too large (at most 67108864)");
  // A page count is checked as it was given.
  for (const char* name : {"fake_document", "fake_pdf", "fake_pdf_data_uri"}) {
    EXPECT_EQ(error_of(call(name, R"({"pages": 5000000000})"_json)),
              "template error: pages 5000000000 is too large (at most 10000)")
        << name;
  }
}

TEST(FakeFileRows, ProceduralImagesAreReproducibleUnderOneSeed) {
  const UnseededAfter unseeded;
  const json::Value none = R"({})"_json;
  for (const char* name :
       {"fake_image_plasma", "fake_image_mesh", "fake_image_photo", "fake_image_scan", "fake_image_chart",
        "fake_image_qr", "fake_image_barcode", "fake_image_identicon", "fake_image_screenshot", "fake_image_heatmap",
        "fake_image_waveform", "fake_image_map", "fake_image_blueprint"}) {
    fake_data::set_seed(4);
    const std::string first = text_of(name, none);
    // The seed is set again so that the second call starts from the same state as the first.
    fake_data::set_seed(4);
    EXPECT_EQ(text_of(name, none), first) << name;
    EXPECT_TRUE(unwrap(support::base64_decode(first)).starts_with("\x89PNG")) << name;
  }
}

TEST(DocumentOptions, ReadEnumerationsAndCounts) {
  // Names are matched loosely: the preset may have a leading space, capitals and `_` for `-`, and
  // `Ledger`, `Wide` and `Sans-Serif` are other words for tabloid, landscape and Helvetica. `LINE:
  // 12 ` is split at the colon into a kind and 12 points. Column and list numbers alone create no
  // table and no list here, while `columns` of 0 still gives a column block. `repeat` is text and
  // not a boolean, so it counts as absent.
  const document::PdfSpec spec = unwrap(document_request(
      R"({"preset": " PURCHASE_ORDER", "page_size": "Ledger", "orientation": "Wide", "font": "Sans-Serif",
          "accent": "##abcdef", "chart": "LINE: 12 ", "table_columns": 9, "list": 0, "columns": 0,
          "column_paragraphs": 2, "pages": 3, "title": "T", "repeat": "yes", "page_numbers": false})"_json
          .as_object()));
  EXPECT_EQ(spec.preset, document::Preset::PurchaseOrder);
  EXPECT_EQ(spec.page_size, document::PageSize::Tabloid);
  EXPECT_EQ(spec.orientation, document::Orientation::Landscape);
  EXPECT_EQ(spec.font, document::FontFamily::Helvetica);
  ASSERT_EQ(spec.charts.size(), 1U);
  EXPECT_EQ(spec.charts[0].kind, document::ChartKind::Line);
  EXPECT_EQ(spec.charts[0].points, 12U);
  EXPECT_TRUE(spec.tables.empty());
  EXPECT_TRUE(spec.lists.empty());
  ASSERT_TRUE(spec.columns);
  EXPECT_EQ(spec.columns->count, 0U);
  EXPECT_EQ(spec.columns->paragraphs, 4U);
  EXPECT_EQ(spec.meta.title, "T");
  EXPECT_FALSE(spec.repeat);
  EXPECT_EQ(spec.page_numbers, false);
  // A chart kind without a number of points gets 8.
  EXPECT_EQ(unwrap(document_request(R"({"chart": "pie"})"_json.as_object())).charts[0].points, 8U);
}

// The first row has a bad page size and a bad font, and only the page size is reported. It also
// shows that a page size, unlike a preset, is not trimmed. Orientations and chart kinds appear in
// the message in lower case, presets as they were written. In `bar:` and `bar:-3` the part after
// the colon is not a count, so the whole option is quoted.
TEST(DocumentOptions, NameTheFirstFaultyOption) {
  const struct {
    const char* arguments;
    const char* error;
  } cases[] = {
      {R"({"page_size": " a4", "font": "x"})",
       R"(template error: page_size: unknown page size " a4"; try a4, a3, a5, letter, legal or tabloid)"},
      {R"({"font": "times new roman"})",
       R"(template error: font: unknown font "times new roman"; try helvetica, times or courier)"},
      {R"({"orientation": "Up"})",
       R"(template error: orientation: unknown orientation "up"; try portrait or landscape)"},
      {R"({"accent": "blue"})", R"(template error: accent wants a hex colour, got "blue")"},
      {R"({"chart": "bar:"})", R"(template error: chart wants KIND:POINTS, got "bar:")"},
      {R"({"chart": "bar:-3"})", R"(template error: chart wants KIND:POINTS, got "bar:-3")"},
      {R"({"chart": "Bars:4"})", R"(template error: chart: unknown chart "bars"; try bar, line, pie or area)"},
      {R"({"preset": "Nope"})",
       R"(template error: preset: unknown preset "Nope"; try one of plain, invoice, contract, report, letter, resume, payslip, statement, receipt, purchase-order, form, memo, newsletter, manual, certificate, timesheet, packing-slip, lab-report, nda, slides)"},
  };
  // The arguments are kept as text, so that a failing row can print them.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(document_from_args(json::parse(c.arguments)->as_object())), c.error) << c.arguments;
  }
  // Options of another kind count as absent.
  EXPECT_TRUE(document_request(R"({"preset": 5, "page_size": null})"_json.as_object()).has_value());
}

}  // namespace
}  // namespace tarnwhisk::templates
