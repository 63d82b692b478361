/*
 * Compares the template text written for a field type, character by character, without rendering
 * it. Most cases go through a helper that fixes the field name and supplies neither echoes nor
 * GraphQL variables, so the type alone decides the result; the one test about those sources passes
 * them in itself. Quotes in an expected text are part of the JSON around the expression: text
 * values have them, while numbers and plain booleans stand bare.
 */
#include "codegen/field_expression.h"

#include "codegen/template_text.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::codegen {
namespace {

using types::FieldType;

std::string expr(const FieldType& type) { return field_type_to_template_expr("field", type); }

// The empty first list and the closing true select the looped form, in which one element type
// serves for every item. The tuple in LaysOutArraysAndObjects fills the list and passes false, and
// its entries are written one by one.
types::ArrayPattern array_of(FieldType element, std::size_t min, std::size_t max) {
  return types::ArrayPattern{{}, std::move(element), min, max, true};
}

// Some payloads have a fallback. An enum without values becomes a uuid, a file name's extension is
// matched whatever its case ("Report.PDF" gives a PDF), and an extension or media type without a
// generator of its own falls back to the general one. A hex string without a length gets 32
// digits, but 6 when it carries a leading #.
TEST(FieldExpression, WritesEachVariant) {
  const std::vector<std::pair<FieldType, std::string_view>> cases = {
      {FieldType::Uuid{}, R"("{{ uuid() }}")"},
      {FieldType::Timestamp{types::TimestampFormat::Rfc2822}, R"("{{ fake_timestamp(format='rfc2822') }}")"},
      {FieldType::Email{}, R"("{{ fake_email() }}")"},
      {FieldType::Sentence{}, R"("{{ fake_sentence(word_count=8) }}")"},
      {FieldType::ImageUrl{}, R"("{{ fake_png_data_uri() }}")"},
      {FieldType::FileSize{}, "{{ fake_file_size(min=1000, max=10000000) }}"},
      {FieldType::String{}, R"("{{ fake_alphanumeric(length=10) }}")"},
      {FieldType::Boolean{}, "{{ fake_boolean() }}"},
      {FieldType::Boolean{types::BooleanSpelling::YesNo}, R"("{{ fake_boolean(spelling='yes_no') }}")"},
      {FieldType::Constant{nullptr}, "null"},
      {FieldType::Constant{"beta"}, R"("beta")"},
      {FieldType::Constant{unwrap(json::parse(R"({"a": [1, "x"], "b": true})"))}, R"({"a":[1,"x"],"b":true})"},
      {FieldType::IsoDate{types::DateFormat::Dotted}, R"("{{ fake_iso_date(format='dotted') }}")"},
      {FieldType::UnixMillis{}, "{{ fake_unix_timestamp() * 1000 }}"},
      {FieldType::HexString{}, R"("{{ fake_hex(length=32, upper=false) }}")"},
      {FieldType::HexString{6, true}, R"("{{ fake_hex(length=6, upper=true) }}")"},
      {FieldType::HexString{6, false, true}, R"("#{{ fake_hex(length=6, upper=false) }}")"},
      {FieldType::HexString{8, true, true}, R"("#{{ fake_hex(length=8, upper=true) }}")"},
      {FieldType::HexString{std::nullopt, false, true}, R"("#{{ fake_hex(length=6, upper=false) }}")"},
      {FieldType::Latitude{}, "{{ fake_latitude() }}"},
      {FieldType::Enum{}, R"("{{ uuid() }}")"},
      {FieldType::Enum{{"on", "off"}}, R"("{{ ["on", "off"] | random_choice }}")"},
      {FieldType::Stringified{FieldType(FieldType::Integer{1, 50})}, R"("{{ get_random(start=1, end=50) }}")"},
      {FieldType::Stringified{FieldType(FieldType::Uuid{})}, R"("{{ uuid() }}")"},
      {FieldType::FilePath{}, R"("{{ fake_resource_path() }}")"},
      {FieldType::Timezone{}, R"("{{ fake_timezone() }}")"},
      {FieldType::DownloadUrl{}, R"("{{ fake_download_url() }}")"},
      {FieldType::DownloadUrl{"Report.PDF"}, R"("{{ fake_pdf_data_uri() }}")"},
      {FieldType::DownloadUrl{"a/photo.JPEG"}, R"("{{ fake_jpeg_data_uri() }}")"},
      {FieldType::DownloadUrl{"notes.txt"}, R"("{{ fake_download_url() }}")"},
      {FieldType::DataUri{"text/plain"}, R"("{{ fake_png_data_uri() }}")"},
      {FieldType::DataUri{"application/pdf"}, R"("{{ fake_pdf_data_uri() }}")"},
  };
  // All cases fail at this same line, so the variant's name is what tells them apart.
  for (const auto& [type, expected] : cases) EXPECT_EQ(expr(type), expected) << type.variant_name();
}

// A range needs an end above its start. Where the recording gives none, the end is 1000 while the
// start lies below that, and start + 100 otherwise: 3 gives 1000, but 1000 gives 1100. A recorded
// maximum at or below the minimum is replaced by minimum + 100, so 5 to 5 and 5 to 3 both become 5
// to 105.
TEST(FieldExpression, BoundsNumbers) {
  // The last float cases probe the limits of a double. Adding 100 to 1e300 changes nothing, so no
  // range is left to draw from. From -1.5e308 to 1.5e308 the width overflows to infinity, so the
  // minimum is written as it is. The bounds 1e20 and 2e20 are whole but do not fit 64 bits, so
  // they stay with fake_float.
  const std::vector<std::pair<FieldType, std::string_view>> cases = {
      {FieldType::Sequence{3, 1}, "{{ get_random(start=3, end=1000) }}"},
      {FieldType::Sequence{1000, 1}, "{{ get_random(start=1000, end=1100) }}"},
      {FieldType::Sequence{2500, 1}, "{{ get_random(start=2500, end=2600) }}"},
      {FieldType::Integer{}, "{{ get_random(start=1, end=1000) }}"},
      {FieldType::Integer{5, 5}, "{{ get_random(start=5, end=105) }}"},
      {FieldType::Integer{5, 3}, "{{ get_random(start=5, end=105) }}"},
      {FieldType::Float{}, "{{ get_random(start=0, end=1000) }}"},
      {FieldType::Float{2000.0, std::nullopt}, "{{ get_random(start=2000, end=2100) }}"},
      {FieldType::Float{0.5, 2.0}, "{{ fake_float(min=0.5, max=2.0) }}"},
      {FieldType::Float{-1.25, -1.25}, "{{ fake_float(min=-1.25, max=98.75) }}"},
      // Recorded decimals are kept, and whole bounds of values with decimals still draw them.
      {FieldType::Float{5.25, 100.0, 2}, "{{ fake_float(min=5.25, max=100.0) | round(precision=2) }}"},
      {FieldType::Float{10.0, 90.0, 1}, "{{ fake_float(min=10.0, max=90.0) | round(precision=1) }}"},
      {FieldType::Float{10.0, 90.0, 0}, "{{ get_random(start=10, end=90) }}"},
      // Near the top of 64 bits the end saturates; with nothing above the start, the number itself is written.
      {FieldType::Sequence{INT64_MAX - 10, 1}, "{{ get_random(start=9223372036854775797, end=9223372036854775807) }}"},
      {FieldType::Integer{INT64_MAX, INT64_MAX}, "9223372036854775807"},
      {FieldType::Sequence{INT64_MAX, 1}, "9223372036854775807"},
      {FieldType::Float{1e300, 1e300}, "1e+300"},
      {FieldType::Float{-1.5e308, 1.5e308}, "-1.5e+308"},
      {FieldType::Float{1e20, 2e20}, "{{ fake_float(min=1e+20, max=2e+20) }}"},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(expr(type), expected) << type.variant_name();
}

TEST(FieldExpression, EscapesRecordedTexts) {
  // A text inside an expression is escaped twice, once as JSON and once as a template literal. A
  // quote first becomes \" and then \\\"; the template engine takes off one layer and the JSON
  // parser the other. With a single layer, the rendered quote would end the JSON string early.
  EXPECT_EQ(expr(FieldType::Enum{{R"(say "hi")", R"(back\slash)", "{{ 7 * 7 }}"}}),
            R"("{{ ["say \\\"hi\\\"", "back\\\\slash", "\\u007b{ 7 * 7 }}"] | random_choice }}")");
  EXPECT_EQ(expr(FieldType::Constant{"{% raw %}\"x\"{# y #}"}), R"("\u007b% raw %}\"x\"\u007b# y #}")");
  // A brace at the very end matters too: an expression written straight after it would otherwise
  // follow a stray opener.
  EXPECT_EQ(json_string_content("ends with {"), "ends with \\u007b");
}

TEST(FieldExpression, BuildsPageLinks) {
  // The base already ends in its question mark, so the first parameter follows directly and only
  // later ones get an ampersand. Static parameters come first, percent-encoded.
  types::PaginationUrlPattern pattern;
  pattern.base_url = "/items?";
  pattern.static_params = {{"sort", "name asc"}};
  pattern.kind = types::PageNumberParam{25, "page", "per_page", 1};
  EXPECT_EQ(expr(FieldType::PaginationUrl{pattern}),
            R"("/items?sort=name%20asc&page={{ get_random(start=1, end=100) }}&per_page=25")");
  pattern.static_params.clear();
  // Without a recorded size the link leaves the size parameter out, though its name is known.
  pattern.kind = types::PageNumberParam{std::nullopt, "page", "size", 1};
  EXPECT_EQ(expr(FieldType::PaginationUrl{pattern}), R"("/items?page={{ get_random(start=1, end=100) }}")");
  // The recorded cursor "x" is not repeated; a fresh token is drawn for each rendering.
  pattern.kind = types::CursorTokenParam{"after", "x"};
  EXPECT_EQ(expr(FieldType::PaginationUrl{pattern}), R"("/items?after={{ fake_token() }}")");
}

TEST(FieldExpression, LaysOutArraysAndObjects) {
  // The recorded maximum of 50 is cut to 20, which bounds the size of a rendered body.
  EXPECT_EQ(
      expr(FieldType::Array{array_of(FieldType::Email{}, 2, 50)}),
      R"([{% for i in range(end=get_random(start=2, end=20)) %}"{{ fake_email() }}"{% if not loop.last %}, {% endif %}{% endfor %}])");
  // Recorded lengths are adjusted so that the start is at least 1 and stays below the end: 0 to 1
  // becomes 1 to 2, and a constant length of 4 spreads to 3 to 5. Only an array that was always
  // empty stays empty.
  EXPECT_THAT(expr(FieldType::Array{array_of(FieldType::Email{}, 0, 1)}), testing::HasSubstr("start=1, end=2"));
  EXPECT_THAT(expr(FieldType::Array{array_of(FieldType::Email{}, 4, 4)}), testing::HasSubstr("start=3, end=5"));
  EXPECT_EQ(expr(FieldType::Array{array_of(FieldType::Email{}, 0, 0)}), "[]");

  types::ObjectAnalysis inner{{{"a", FieldType::Boolean{}}}, {{"b", 1}}};
  // Objects as elements get lines of their own, with drawn fields before fixed values. The comma
  // depends on loop.last because JSON allows none after the final element.
  EXPECT_EQ(expr(FieldType::Array{array_of(FieldType::Object{inner}, 1, 3)}),
            "[\n        {% for i in range(end=get_random(start=1, end=3)) %}\n        "
            R"({"a": {{ fake_boolean() }}, "b": 1}{% if not loop.last %},{% endif %})"
            "\n        {% endfor %}\n      ]");
  EXPECT_EQ(expr(FieldType::Object{types::ObjectAnalysis{}}), "{}");

  types::ArrayPattern tuple{{FieldType::Boolean{}, FieldType::Constant{"x"}}, FieldType::String{}, 2, 2, false};
  EXPECT_EQ(expr(FieldType::Array{tuple}), "[\n        {{ fake_boolean() }},\n        \"x\"\n      ]");
}

TEST(FieldExpression, PrefersEchoesAndVariables) {
  EmitContext echoes;
  echoes.add("user.id", EchoedField{"id", "", "", false, EchoSource::Capture});
  GraphQLVariableInfo graphql{{"id", "name"}, true, {}, true};
  // The id is both echoed and a GraphQL variable, and the echo wins; name is a variable only, and
  // mail is neither, so it is drawn. Echoes are found by the full path, "user.id", which is why
  // the call below passes "user" as the path.
  types::ObjectAnalysis user{{{"id", FieldType::Integer{}}, {"name", FieldType::Name{}}, {"mail", FieldType::Email{}}},
                             {}};
  const std::string object =
      field_type_to_template_expr_at("user", FieldType::Object{user}, "user", std::nullopt, echoes, graphql);
  const std::string id = echoes.echo("user.id")->expression();
  EXPECT_EQ(object, R"({"id": )" + id +
                        R"(, "name": {{ body_json.variables.name | json_encode }}, "mail": "{{ fake_email() }}"})");
  EXPECT_EQ(graphql_variable_expression("items[0]", graphql), std::nullopt);
  // The lookup uses the last segment of the path without its index, so "user.name[2]" finds the
  // variable name.
  EXPECT_EQ(graphql_variable_expression("user.name[2]", graphql), "{{ body_json.variables.name | json_encode }}");
  EXPECT_EQ(graphql_variable_expression("name", GraphQLVariableInfo::empty()), std::nullopt);
}

TEST(EchoedField, ReadsTheRequestThroughAccessors) {
  // Only a plain identifier may follow a dot. A leading digit, an empty name, a hyphen or a
  // non-ASCII letter needs the bracket form, where quotes and backslashes are escaped.
  EXPECT_EQ(access("id"), ".id");
  EXPECT_EQ(access("0"), "['0']");
  EXPECT_EQ(access(""), "['']");
  EXPECT_EQ(access("x-id"), "['x-id']");
  EXPECT_EQ(access("caf\u00e9"), "['caf\u00e9']");
  EXPECT_EQ(access("it's\\"), R"(['it\'s\\'])");

  // json_encode adds quotes of its own, and the slice [1:-1] removes them, because the surrounding
  // text already supplies a pair that also encloses the prefix and suffix.
  EXPECT_EQ((EchoedField{"x-request-id", "", "", true, EchoSource::Header}.expression()),
            R"("{{ (headers['x-request-id'] | string | json_encode)[1:-1] }}")");
  EXPECT_EQ((EchoedField{"user.name", "Hello, ", "!", false, EchoSource::Body}.expression()),
            R"("Hello, {{ (body_json.user.name | string | json_encode)[1:-1] }}!")");
  // A bare echo is written as a number only if converting it to an integer and back gives the same
  // text. "7" passes; "007" converts to 7, which prints as "7", so it stays a string.
  EXPECT_EQ(
      (EchoedField{"page", "", "", false, EchoSource::Query}.expression()),
      R"({{ query.page if query.page is number or (query.page | int(default=0)) ~ "" == query.page else query.page | string | json_encode }})");
}

}  // namespace
}  // namespace tarnwhisk::codegen
