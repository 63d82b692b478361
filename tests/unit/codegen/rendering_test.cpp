// Every expression that the generator writes must compile and render JSON of its field's kind: consolidation keeps
// the recorded mocks instead of a template that fails.

#include <string>
#include <tuple>

#include "codegen/field_expression.h"
#include "profile/consolidation_profile.h"
#include "template/engine.h"
#include "tests/unit/testing/testing.h"
#include "type_detector/type_detector.h"

namespace tarnwhisk::codegen {
namespace {

using types::FieldType;

// The first part holds a value of each variant, and GeneratedExpressions.RenderJsonOfTheirKind
// fails if one is absent, so a new variant needs an entry here. The second part repeats variants
// with payloads that lead to other expressions.
std::vector<FieldType> one_of_each_variant() {
  types::PaginationUrlPattern pages{
      types::PageNumberParam{20, "page", "limit", 1}, "https://api.example.com/items", {{"sort", "name"}}};
  types::PaginationUrlPattern cursors{types::CursorTokenParam{"cursor", "abc"}, "https://api.example.com/items", {}};
  // This object mixes drawn fields with a fixed one, and is used both alone and as an array
  // element, so both layouts are rendered.
  types::ObjectAnalysis object{{{"email", FieldType::Email{}}, {"n", FieldType::Integer{1, 5}}}, {{"kind", "x"}}};
  return {
      FieldType::Sequence{1, 1},
      FieldType::Integer{-5, 5},
      FieldType::Float{0.5, 9.75},
      FieldType::Uuid{},
      FieldType::Timestamp{types::TimestampFormat::Http},
      FieldType::Email{},
      FieldType::Username{},
      FieldType::Name{},
      FieldType::Sentence{},
      FieldType::Paragraph{},
      FieldType::Url{},
      FieldType::ImageUrl{},
      FieldType::IpAddress{},
      FieldType::PhoneNumber{},
      FieldType::FileName{},
      FieldType::FileSize{},
      FieldType::DownloadUrl{"https://files.example.com/report.pdf"},
      FieldType::DataUri{"image/jpeg"},
      FieldType::Token{},
      FieldType::ETag{},
      FieldType::MimeType{},
      FieldType::String{},
      FieldType::Boolean{},
      FieldType::Constant{unwrap(json::parse(R"({"a": [1, "{{ x }}"]})"))},
      FieldType::Array{types::ArrayPattern{{}, FieldType::Object{object}, 1, 4, true}},
      FieldType::Object{object},
      FieldType::NumericId{},
      FieldType::PaginationUrl{pages},
      FieldType::ApiEndpoint{},
      FieldType::IsoDate{types::DateFormat::Compact},
      FieldType::UnixSeconds{},
      FieldType::UnixMillis{},
      FieldType::UnixMicros{},
      FieldType::Semver{},
      FieldType::HexString{6, true},
      FieldType::Base64{},
      FieldType::Latitude{},
      FieldType::Longitude{},
      FieldType::Enum{{"active", "inactive"}},
      FieldType::Stringified{FieldType(FieldType::Integer{1, 50})},
      FieldType::CountryCode{},
      FieldType::CurrencyCode{},
      FieldType::FilePath{},
      FieldType::PostalCode{},
      FieldType::Locale{},
      FieldType::Timezone{},
      FieldType::ColourFunction{},
      // Payloads that take other roads.
      FieldType::ColourFunction{true},
      FieldType::Stringified{FieldType(FieldType::Float{5.25, 100, 2})},
      FieldType::Stringified{FieldType(FieldType::Float{-3.5, 12, 3})},
      FieldType::Timestamp{types::TimestampFormat::EpochFractional},
      FieldType::Boolean{types::BooleanSpelling::YesNo},
      FieldType::Boolean{types::BooleanSpelling::Digit},
      FieldType::DownloadUrl{},
      FieldType::DownloadUrl{"photo.png"},
      FieldType::DownloadUrl{"photo.jpg"},
      FieldType::DataUri{"application/pdf"},
      FieldType::DataUri{},
      FieldType::Float{},
      FieldType::Float{1e300, 1e300},
      FieldType::Integer{INT64_MAX, INT64_MAX},
      FieldType::Integer{INT64_MIN, INT64_MAX},
      FieldType::Float{-1.5e308, 1.5e308},
      FieldType::PaginationUrl{cursors},
      FieldType::Array{
          types::ArrayPattern{{FieldType::Uuid{}, FieldType::Latitude{}}, FieldType::String{}, 2, 2, false}},
      FieldType::Array{types::ArrayPattern{{}, FieldType::String{}, 0, 0, true}},
      FieldType::Stringified{FieldType(FieldType::Boolean{})},
      FieldType::Stringified{FieldType(FieldType::Boolean{types::BooleanSpelling::OnOff})},
      FieldType::Stringified{FieldType(FieldType::Float{0.25, 0.5})},
      FieldType::Enum{},
  };
}

// The JSON kind that values of a field type must have.
json::Kind kind_of(const FieldType& type) {
  // A constant has the kind of whatever was recorded, so it has to be asked for its value; the one
  // in the list above is an object.
  if (const auto* constant = type.get_if<FieldType::Constant>()) return constant->value.kind();
  if (type.is<FieldType::Array>()) return json::Kind::array;
  if (type.is<FieldType::Object>()) return json::Kind::object;
  // Only the plain spelling is a JSON boolean. The others, such as yes/no or a digit, are rendered
  // as quoted text.
  if (const auto* boolean = type.get_if<FieldType::Boolean>()) {
    return boolean->spelling == types::BooleanSpelling::Plain ? json::Kind::bool_ : json::Kind::string;
  }
  if (type.is_number_kind()) return json::Kind::double_;  // Any number.
  // Stringified values end here even when they wrap a number or a boolean, since their quotes make
  // them strings.
  return json::Kind::string;
}

// The data-URI functions belong to the image generators, which a build may not hold yet; until it does, the types
// that call them are left out rather than failed.
bool awaits_image_functions(const std::string& text) {
  // Validation decides first, so once a build knows the functions nothing is skipped any more.
  const auto valid = templates::validate_template(text);
  if (valid) return false;
  for (const std::string_view name : {"fake_png_data_uri", "fake_jpeg_data_uri", "fake_pdf_data_uri"}) {
    // The unknown function may be the whole message, or be named only within the longer text that
    // display gives.
    if (valid.error().message == fmt::format("Unknown function `{}`", name) ||
        valid.error().display().contains(fmt::format("Unknown function `{}`", name))) {
      return true;
    }
  }
  // Any other error gives false, so that the assertion in the test reports the broken template
  // instead of passing over it.
  return false;
}

// The parser picks a number's kind by its value, not by the field type. An unbounded float is
// drawn with get_random and so comes back as an integer; comparing exact kinds would fail it.
bool is_number(json::Kind kind) {
  return kind == json::Kind::int64 || kind == json::Kind::uint64 || kind == json::Kind::double_;
}

TEST(GeneratedExpressions, RenderJsonOfTheirKind) {
  const std::vector<FieldType> types = one_of_each_variant();
  std::vector<bool> seen(FieldType::kVariants);
  for (const FieldType& type : types) {
    // Marked before the skip below, so a variant whose functions are not built in still counts as
    // covered.
    seen[type.index()] = true;
    // The expression is wrapped in an object under one key, so the whole output can be parsed as a
    // document and the value fetched by name.
    const std::string text = "{\"v\": " + field_type_to_template_expr("field", type) + "}";
    if (awaits_image_functions(text)) continue;
    ASSERT_TRUE(templates::validate_template(text)) << text;
    // Values are drawn at random, so one rendering could miss a result that breaks the JSON; five
    // draws make that less likely.
    for (int draw = 0; draw < 5; ++draw) {
      const auto rendered = templates::render_template_with_id(text, {});
      ASSERT_TRUE(rendered) << text << "\n" << rendered.error().display();
      const Result<json::Value> parsed = json::parse(*rendered);
      ASSERT_TRUE(parsed) << text << "\n" << *rendered;
      const json::Value& value = parsed->at("v");
      const json::Kind expected = kind_of(type);
      if (is_number(expected)) {
        // A float may also render as null; no other number type may.
        EXPECT_TRUE(is_number(value.kind()) || (type.is<FieldType::Float>() && value.is_null()))
            << text << " " << *rendered;
      } else {
        EXPECT_EQ(value.kind(), expected) << text << " " << *rendered;
      }
    }
  }
  // Checks the list itself: the index printed is that of a variant without an entry in
  // one_of_each_variant.
  for (std::size_t variant = 0; variant < seen.size(); ++variant) EXPECT_TRUE(seen[variant]) << variant;
}

// Text forms keep their form: decimals written out to the recorded count within the recorded range, sign included,
// and colours as the functions they were.
TEST(GeneratedExpressions, KeepTheTextFormsOfNumbersAndColours) {
  const auto decimal = [](double min, double max, std::uint8_t decimals) {
    return FieldType::Stringified{FieldType(FieldType::Float{min, max, decimals})};
  };
  // Each case holds a pattern and an inclusive range; the colours have no range, and their zeros
  // are never read. Equal bounds of 19.5 must give exactly 19.5 here, whereas a bare float with
  // equal bounds is widened by 100. From -0.75 to -0.25 the whole part is zero, so a sign taken
  // from that part alone would be lost.
  const std::vector<std::tuple<FieldType, std::string_view, double, double>> cases = {
      {decimal(9.99, 100, 2), R"(^[0-9]+\.[0-9]{2}$)", 9.99, 100},
      {decimal(19.5, 19.5, 1), R"(^19\.5$)", 19.5, 19.5},
      {decimal(-0.75, -0.25, 2), R"(^-0\.[0-9]{2}$)", -0.75, -0.25},
      {decimal(-3.5, 12, 3), R"(^-?[0-9]+\.[0-9]{3}$)", -3.5, 12},
      {FieldType::ColourFunction{}, R"(^rgb\([0-9]{1,3}, [0-9]{1,3}, [0-9]{1,3}\)$)", 0, 0},
      {FieldType::ColourFunction{true}, R"(^hsl\([0-9]{1,3}, [0-9]{1,3}%, [0-9]{1,3}%\)$)", 0, 0},
  };
  for (const auto& [type, pattern, min, max] : cases) {
    const std::string text = "{\"v\": " + field_type_to_template_expr("field", type) + "}";
    // Twenty draws give rounding a chance to drop a trailing zero or step past a bound.
    for (int draw = 0; draw < 20; ++draw) {
      const json::Value body = unwrap(json::parse(unwrap(templates::render_template_with_id(text, {}))));
      const std::string value(body.at("v").as_string());
      EXPECT_THAT(value, testing::MatchesRegex(std::string(pattern))) << text;
      // Only numbers in text form go on to the range check; std::stod would throw on "rgb(".
      if (!type.is<FieldType::Stringified>()) continue;
      // The range is checked on the text as rendered, after rounding to the recorded decimals, so
      // a value rounded past its bound is caught.
      const double number = std::stod(value);
      EXPECT_TRUE(number >= min && number <= max) << value << " outside " << min << " to " << max;
    }
  }
}

// From recorded samples to rendered values: what the recording held comes back as data, never as template code.
TEST(GeneratedExpressions, GiveHostileSamplesBackAsData) {
  // Both words combine a quote and a backslash with a template opener, so a slip in either layer
  // of escaping shows up as a parse error or a changed value.
  const std::vector<std::string> words = {R"(a"b\c{{ 1 }})", R"({% if x %}\")"};
  json::Array objects;
  // Over ten objects, kind alternates between the two words, five times each, while fixed never
  // changes. The detector thus sees one field that varies within a small set and one that is
  // constant.
  for (int i = 0; i < 10; ++i) {
    objects.emplace_back(json::Object{{"kind", json::Value(words[i % 2])}, {"fixed", json::Value(words[0])}});
  }
  const json::Value samples(objects);
  std::vector<const json::Value*> values;
  // The pointers refer to the elements of objects, so that array must be complete before this loop
  // and must not grow while they are in use.
  for (const json::Value& object : objects) values.push_back(&object);
  const type_detector::TypeDetector detector(std::make_shared<profile::DefaultProfile>());
  const FieldType type = detector.detect_type("record", values).first;
  // Without an object type the fields looked up below would not exist, so the test stops here.
  ASSERT_TRUE(type.is<FieldType::Object>());

  const std::string text = field_type_to_template_expr("record", type);
  for (int draw = 0; draw < 5; ++draw) {
    const json::Value body = unwrap(json::parse(unwrap(templates::render_template_with_id(text, {}))));
    // Had the expression inside the word been run, its {{ 1 }} would come back as a plain 1.
    EXPECT_EQ(body.at("fixed"), json::Value(words[0])) << text;
    EXPECT_THAT(words, testing::Contains(std::string(body.at("kind").as_string()))) << text;
  }
}

}  // namespace
}  // namespace tarnwhisk::codegen
