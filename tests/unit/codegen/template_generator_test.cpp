/*
 * Builds response analyses by hand, turns them into whole body templates and checks either the
 * exact text or the JSON that rendering gives for a chosen request. Paging is tested mostly by
 * rendering, since its effect depends on the query: the preamble reads the parameters, and the
 * links, counts and fields of the body all use what it settled on. Totals kept in the store and
 * file detectors in the global registry outlive a single test, so a new case should use a path of
 * its own and expect a detector registered earlier to be still there.
 */
#include "codegen/template_generator.h"

#include "codegen/field_expression.h"
#include "template/engine.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::codegen {
namespace {

using testing::HasSubstr;
using testing::Not;
using types::FieldType;

// Built on first use and shared by all tests. The pattern gives the store key of a total, with the
// path in its middle: "/shop/user-list" becomes "api.shop.user_list.total".
const TemplateGenerator& generator() {
  static const TemplateGenerator instance("api.{path}.total", std::make_shared<profile::DefaultProfile>());
  return instance;
}

std::string generate(const ResponseAnalysis& analysis, std::string_view path = "/items",
                     const GraphQLVariableInfo& graphql = GraphQLVariableInfo::none()) {
  return generator().generate_template(analysis, path, graphql);
}

// The path is always "/items", whatever path the template was generated for. Links are built from
// the request's path, so expected links start with "/items" even for a template made for
// "/paged/offset". The query is taken by value so that its strings can be moved out.
types::RequestContext request_with(std::vector<std::pair<std::string, std::string>> query) {
  types::RequestContext request;
  request.path = "/items";
  for (auto& [name, value] : query) request.query.emplace(std::move(name), std::move(value));
  return request;
}

// Unwraps both steps, so a template that fails to render and output that is not JSON each fail the
// test.
json::Value render(std::string_view text, const types::RequestContext& request) {
  return unwrap(json::parse(unwrap(templates::render_template_with_id(text, request))));
}

// The recorded length is only 1 to 3, so a page of 5, 10 or 100 items in the tests below can come
// only from the paging values.
FieldType numbers_array() { return FieldType::Array{types::ArrayPattern{{}, FieldType::Integer{1, 9}, 1, 3, true}}; }

TEST(GenerateTemplate, WritesEachShape) {
  // With neither fields nor fixed values, an array is written empty, and any other shape, a
  // primitive included, becomes an empty object.
  EXPECT_EQ(generate(ResponseAnalysis{.shape = "array"}), "[]");
  EXPECT_EQ(generate(ResponseAnalysis{.shape = "primitive"}), "{}");
  EXPECT_EQ(generate(ResponseAnalysis{.shape = "object"}), "{}");
  const ResponseAnalysis rows{
      .fields = {{"id", FieldType::Integer{1, 9}}}, .fixed_values = {{"kind", "row"}}, .shape = "array"};
  // A top-level array has 5 to 15 rows here, a range that does not come from the analysis. Drawn
  // fields come before fixed values.
  EXPECT_EQ(generate(rows),
            "[\n  {% for i in range(end=get_random(start=5, end=15)) %}\n  {\n"
            "    \"id\": {{ get_random(start=1, end=9) }},\n    \"kind\": \"row\"\n"
            "  }{% if not loop.last %},{% endif %}\n  {% endfor %}\n]");
  const ResponseAnalysis object{.fields = {{"n", FieldType::Boolean{}}}, .fixed_values = {{"v", 1}}, .shape = "object"};
  EXPECT_EQ(generate(object), "{\n  \"n\": {{ fake_boolean() }},\n  \"v\": 1\n}");
}

TEST(GenerateTemplate, WritesOffsetEnvelopes) {
  ResponseAnalysis analysis{.fields = {{"items", numbers_array()}}, .shape = "object"};
  analysis.pagination = PaginationPattern{.total_field = "total",
                                          .offset_field = "offset",
                                          .limit_field = "limit",
                                          .next_field = "next",
                                          .has_more_field = "has_more"};
  // The preamble settles every paging value before the body opens. A limit of 500 becomes 100, and
  // 0 becomes 20. With a total of 100, offset 90 and limit 20 leave 10 items, and has_more is 90 <
  // 80, so next is null. The comparison subtracts the limit from the total instead of adding it to
  // the offset, so a huge offset cannot overflow there.
  EXPECT_EQ(
      generate(analysis, "/shop/user-list"),
      "{%- set limit = query.limit | default(value=\"20\") | int(default=20) -%}\n"
      "{%- set limit = 100 if limit > 100 else (20 if limit < 1 else limit) -%}\n"
      "{%- set offset = query.offset | default(value=\"0\") | int(default=0) -%}\n"
      "{%- set offset = 0 if offset < 0 else offset -%}\n"
      "{%- set total = store_get_or_set(key=\"api.shop.user_list.total\", default=100) -%}\n"
      "{%- set count = total - offset -%}\n"
      "{%- set count = limit if count > limit else (0 if count < 0 else count) -%}\n"
      "{%- set has_more = offset < total - limit -%}\n"
      "{\n"
      "  \"total\": {{ total }},\n"
      "  \"offset\": {{ offset }},\n"
      "  \"limit\": {{ limit }},\n"
      "  \"has_more\": {{ has_more }},\n"
      "  \"next\": {% if has_more %}\"{{ (path | json_encode)[1:-1] }}?offset={{ offset + limit }}&limit={{ limit "
      "}}\"{% else %}null{% endif %},\n"
      "  \"items\": [{% for i in range(end=count) %}{{ get_random(start=1, end=9) }}{% if not "
      "loop.last %}, {% endif %}{% endfor %}]\n"
      "}");
}

// Following the next link must reach the next page, whatever the parameters are called.
TEST(GenerateTemplate, LinksToTheNextPageByTheNamesThePreambleReads) {
  ResponseAnalysis analysis{.fields = {{"results", numbers_array()}}, .shape = "object"};
  // The hyphen in "page-size" rules out plain dot access, and neither name is a usual one. A link
  // that fell back to offset and limit would be ignored by the preamble, and the client would get
  // the first page again and again.
  analysis.pagination = PaginationPattern{
      .offset_field = "start", .limit_field = "page-size", .next_field = "next", .prev_field = "prev"};
  const std::string text = generate(analysis, "/paged/offset");
  // From 20 with a size of 5, the next page starts at 25 and the previous one at 15.
  const json::Value page = render(text, request_with({{"start", "20"}, {"page-size", "5"}}));
  EXPECT_EQ(page.at("start"), 20);
  EXPECT_EQ(page.at("results").as_array().size(), 5U);
  EXPECT_EQ(page.at("next"), "/items?start=25&page-size=5");
  EXPECT_EQ(page.at("prev"), "/items?start=15&page-size=5");
  // This start lies past the end, so there is no page to link to.
  EXPECT_EQ(render(text, request_with({{"start", "20000"}})).at("next"), nullptr);

  // A size past the bound is capped: a request cannot ask for an endless page, and still gets one.
  EXPECT_EQ(render(text, request_with({{"page-size", "100001"}})).at("results").as_array().size(), 100U);
}

TEST(GenerateTemplate, PagesByPageAndByCursor) {
  ResponseAnalysis analysis{.fields = {{"data", numbers_array()}, {"offset", FieldType::Integer{}}}, .shape = "object"};
  // The static query comes before the page and size in each link. The offset is recorded as a
  // field and named in the pattern, yet pages counted by number leave it out of the body.
  analysis.pagination = PaginationPattern{.style = PaginationStyle::ByPage,
                                          .size_parameter = "limit",
                                          .static_query = "sort=name",
                                          .total_field = "total",
                                          .offset_field = "offset",
                                          .next_field = "next"};
  const std::string by_page = generate(analysis);
  EXPECT_THAT(by_page, Not(HasSubstr("\"offset\"")));
  const json::Value page = render(by_page, request_with({{"page", "2"}, {"limit", "10"}}));
  EXPECT_EQ(page.at("next"), "/items?sort=name&page=3&limit=10");
  EXPECT_EQ(page.at("data").as_array().size(), 10U);

  // Pages recorded by number alone keep their recorded size, link by the number alone, and end where the recording
  // ended.
  analysis.pagination =
      PaginationPattern{.style = PaginationStyle::ByPage, .largest_page = 1, .last_page = 30, .next_field = "next"};
  const std::string by_number = generate(analysis, "/items");
  const json::Value fifteenth = render(by_number, request_with({{"page", "15"}}));
  EXPECT_EQ(fifteenth.at("data").as_array().size(), 1U);
  EXPECT_EQ(fifteenth.at("next"), "/items?page=16");
  EXPECT_EQ(render(by_number, request_with({{"page", "30"}})).at("next"), nullptr);

  // The cursor is split at its underscores, so "page_3_tok" asks for page 3. With a limit of 4,
  // two pages come before it, which makes the offset (3 - 1) * 4 = 8.
  analysis.pagination = PaginationPattern{
      .style = PaginationStyle::ByCursor, .offset_field = "offset", .next_field = "next", .cursor_param = "cursor"};
  const std::string by_cursor = generate(analysis, "/shop/orders");
  EXPECT_THAT(by_cursor, HasSubstr("split(pat=\"_\")"));
  // The cursor's second part is the page number; the token after it is fresh.
  const json::Value cursor_page = render(by_cursor, request_with({{"cursor", "page_3_tok"}, {"limit", "4"}}));
  EXPECT_EQ(cursor_page.at("offset"), 8);
  // The next cursor carries the page number on, so the client can follow it without the server
  // keeping any state.
  EXPECT_THAT(std::string(cursor_page.at("next").as_string()), testing::StartsWith("page_4_"));
  EXPECT_NE(cursor_page.at("next"), json::Value("page_4_tok"));

  // Without a parameter name the request cannot say which page it wants, so a counter in the store
  // supplies the number. Its key is derived from the path.
  analysis.pagination->cursor_param.reset();
  EXPECT_THAT(generate(analysis, "/shop/orders"), HasSubstr("store_incr(key=\"shop.orders.cursor.page\")"));
}

// 45 records: the last page holds what the total leaves for it, and a page past the end none.
TEST(GenerateTemplate, TheLastPageHoldsWhatIsLeft) {
  ResponseAnalysis analysis{.fields = {{"data", numbers_array()}}, .shape = "object"};
  // Makes one template for each pattern and renders it for every value. The name serves both as
  // the query parameter and as the end of the path; the analysis is captured by reference, so each
  // call replaces the pattern of the one before.
  const auto sizes = [&](PaginationPattern pattern, std::string_view name,
                         const std::vector<std::pair<std::string, std::size_t>>& cases) {
    analysis.pagination = std::move(pattern);
    // A path of its own, so that no total stored by another template stands in for the recorded one.
    const std::string text = generate(analysis, "/last/" + std::string(name));
    for (const auto& [value, size] : cases) {
      EXPECT_EQ(render(text, request_with({{std::string(name), value}})).at("data").as_array().size(), size)
          << name << "=" << value;
    }
  };
  // At 10 a page, page 5 starts after 40 records and holds the remaining 5, and page 6 holds none.
  // The huge page number is 2^127 - 1: multiplying it by the page size would overflow, yet it must
  // give an empty page and not a failed rendering.
  sizes({.style = PaginationStyle::ByPage, .observed_total = 45, .largest_page = 10, .total_field = "total"}, "page",
        {{"1", 10}, {"4", 10}, {"5", 5}, {"6", 0}, {"170141183460469231731687303715884105727", 0}});
  // No limit is sent, so the recorded 20 applies. Offset 44 leaves 45 - 44 = 1 item, and from 45
  // on the count, which would be zero or negative, is held at 0.
  sizes({.observed_total = 45,
         .recorded_limit = 20,
         .total_field = "total",
         .offset_field = "offset",
         .limit_field = "limit",
         .next_field = "next"},
        "offset",
        {{"0", 20},
         {"20", 20},
         {"40", 5},
         {"44", 1},
         {"45", 0},
         {"60", 0},
         {"170141183460469231731687303715884105727", 0}});
  // The number inside the cursor sets the page, so "page_3_x" skips 40 records and holds the last
  // 5.
  sizes({.style = PaginationStyle::ByCursor,
         .observed_total = 45,
         .recorded_limit = 20,
         .total_field = "total",
         .next_field = "next",
         .cursor_param = "cursor"},
        "cursor", {{"page_2_x", 20}, {"page_3_x", 5}, {"page_4_x", 0}});
  // Without a total, a list recorded to its end ends there too.
  sizes(
      {.style = PaginationStyle::ByPage, .largest_page = 10, .last_page = 5, .recorded_end = 45, .next_field = "next"},
      "page", {{"4", 10}, {"5", 5}, {"6", 0}});
  // The count comes from the recorded end in place of a total, and gives the same sizes: offset 40
  // leaves 5.
  sizes({.recorded_limit = 20,
         .recorded_end = 45,
         .offset_field = "offset",
         .limit_field = "limit",
         .next_field = "next"},
        "offset", {{"20", 20}, {"40", 5}, {"60", 0}, {"170141183460469231731687303715884105727", 0}});
}

TEST(GenerateTemplate, FindsTheResultsArray) {
  ResponseAnalysis analysis{.fields = {{"Items", numbers_array()},
                                       {"data", FieldType::Object{types::ObjectAnalysis{}}},
                                       {"entries", numbers_array()}},
                            .shape = "object"};
  // Without pagination no array is singled out. With it, entries is chosen: data is an object and
  // so cannot hold the results, and Items, though an array and listed first, is passed over.
  EXPECT_EQ(detect_results_array_field(analysis), std::nullopt);
  analysis.pagination = PaginationPattern{};
  EXPECT_EQ(detect_results_array_field(analysis), "entries");
  // Leading slashes are dropped, inner ones become dots and a hyphen becomes an underscore, which
  // leaves a key made of plain names.
  EXPECT_EQ(key_path_of("//shop/user-list"), "shop.user_list");
}

TEST(GenerateTemplate, PrefersTheEchoToTheVariable) {
  ResponseAnalysis analysis{.fields = {{"id", FieldType::Integer{}}, {"name", FieldType::Name{}}}, .shape = "object"};
  // Both sources offer id, the path capture and the GraphQL variable. The value from the path must
  // win, while name has only the variable to come from.
  analysis.echoes.add("id", EchoedField{"id", "", "", false, EchoSource::Capture});
  const GraphQLVariableInfo graphql{{"id", "name"}, true, {}, true};
  const std::string text = generate(analysis, "/users/{id}", graphql);
  EXPECT_THAT(text, HasSubstr("\"id\": {{ captures.id if"));
  EXPECT_THAT(text, HasSubstr("\"name\": {{ body_json.variables.name | json_encode }}"));
}

// Recordings are outside input: their names and values, and the request values they echo, come back as data.
TEST(GenerateTemplate, KeepsHostileSamplesAsData) {
  // Holds a quote, a backslash and all three template openers, and ends in a lone brace. As a
  // prefix, that last brace stands directly before the expression that follows it, where an
  // unescaped one would run into the opener.
  const std::string hostile = R"(a"b\c {{ 7 * 7 }} {% if true %}x{% endif %} {# gone #} {)";
  // The same text is used as a field name, an enum value and a fixed value with its name, since
  // each of these is written at a different place in the template.
  ResponseAnalysis analysis{.fields = {{hostile, FieldType::Enum{{hostile}}},
                                       {"echoed", FieldType::String{}},
                                       {"bare", FieldType::Integer{}},
                                       {"number", FieldType::Integer{}},
                                       {"variable", FieldType::Name{}}},
                            .fixed_values = {{"fixed " + hostile, json::Value(hostile)}},
                            .shape = "object"};
  // Here the hostile text is prefix, echoed value and suffix at once, so the result must be three
  // copies of it in a row.
  analysis.echoes.add("echoed", EchoedField{"q", hostile, hostile, false, EchoSource::Query});
  analysis.echoes.add("bare", EchoedField{"q", "", "", false, EchoSource::Query});
  analysis.echoes.add("number", EchoedField{"n", "", "", false, EchoSource::Query});
  // GraphQL variables take a separate way into the body, through json_encode, so the quote in the
  // variable's value tests that way as well.
  const GraphQLVariableInfo graphql{{"variable"}, true, {}, true};
  const std::string text = generate(analysis, "/items", graphql);

  types::RequestContext request = request_with({{"q", hostile}, {"n", "-42"}});
  request.body_json = unwrap(json::parse(R"({"variables": {"variable": "x\"y"}})"));
  const json::Value body = render(text, request);
  // Equality with the original shows that nothing was evaluated: 7 * 7 would have become 49, and
  // the comment would have vanished.
  EXPECT_EQ(body.at(hostile), json::Value(hostile));
  EXPECT_EQ(body.at("fixed " + hostile), json::Value(hostile));
  EXPECT_EQ(body.at("echoed"), json::Value(hostile + hostile + hostile));
  EXPECT_EQ(body.at("bare"), json::Value(hostile));
  // The same kind of echo as bare, but the query holds an integer, so it is written without
  // quotes.
  EXPECT_EQ(body.at("number"), -42);
  EXPECT_EQ(body.at("variable"), "x\"y");
}

}  // namespace
}  // namespace tarnwhisk::codegen

namespace tarnwhisk::codegen {
namespace {

TEST(GenerateTemplate, WritesBareEchoesAsNumbersOnlyWhenTheyAreIntegers) {
  ResponseAnalysis analysis{.fields = {{"id", FieldType::Integer{}}}, .shape = "object"};
  analysis.echoes.add("id", EchoedField{"id", "", "", false, EchoSource::Capture});
  const std::string text = generate(analysis, "/users/{id}");
  // A capture is text, and becomes a number only if it reads as an integer that prints back
  // unchanged. A leading zero, plus sign or space is lost in that round trip, so those captures
  // stay strings. "inf" and "NaN" have no JSON number form and would break the body if written
  // bare. The long run of nines also stays text, so that no digit is lost.
  const std::vector<std::pair<std::string, json::Value>> cases = {
      {"7", 7},
      {"-7", -7},
      {"007", "007"},
      {"+7", "+7"},
      {" 7", " 7"},
      {"1.5", "1.5"},
      {"1e400", "1e400"},
      {"inf", "inf"},
      {"NaN", "NaN"},
      {"", ""},
      {"99999999999999999999999999999999999999999", "99999999999999999999999999999999999999999"},
      // Beyond 64 bits, but still a JSON number.
      {"170141183460469231731687303715884105727", unwrap(json::parse("170141183460469231731687303715884105727"))},
  };
  for (const auto& [capture, expected] : cases) {
    types::RequestContext request;
    request.captures.emplace("id", capture);
    const auto rendered = templates::render_template_with_id(text, request);
    // Reports the capture together with the rendering error, since the template is the same for
    // every case.
    ASSERT_TRUE(rendered) << capture << ": " << rendered.error().display();
    EXPECT_EQ(unwrap(json::parse(*rendered)).at("id"), expected) << capture;
  }
}

}  // namespace
}  // namespace tarnwhisk::codegen

namespace tarnwhisk::codegen {
namespace {

// No detector ships; one registered recognises file objects, and their links then name the file's kind.
TEST(GenerateTemplate, AsksFileDetectorsForTheExtension) {
  // Gives "pdf" for every response, but answers for a nested object only if it has fixed values.
  // That lets one test tell the two questions apart.
  struct Pdfs final : FileObjectDetector {
    std::optional<std::string> detect_in_response(const ResponseAnalysis&) const override { return "pdf"; }
    std::optional<std::string> detect_in_object(const types::ObjectAnalysis& analysis,
                                                std::optional<std::string_view>) const override {
      if (analysis.fixed_values.empty()) return std::nullopt;
      return "png";
    }
  };
  // The registry is global and this test does not take the detector out again, so tests that run
  // later in the same process see it too.
  FileDetectors::global().add(std::make_shared<Pdfs>());
  // The fixed kind makes the detector answer "png" for this object, which takes the place of the
  // "pdf" given for the whole response.
  types::ObjectAnalysis preview{{{"link", FieldType::DownloadUrl{}}}, {{"kind", "image"}}};
  // Both download_url and home are plain URLs, but only the first has a name that marks it as a
  // file link. The detector's answer also overrides the recorded "x.zip".
  const ResponseAnalysis analysis{.fields = {{"download_url", FieldType::Url{}},
                                             {"file", FieldType::DownloadUrl{"x.zip"}},
                                             {"preview", FieldType::Object{preview}},
                                             {"home", FieldType::Url{}}},
                                  .shape = "object"};
  EXPECT_EQ(generate(analysis),
            "{\n"
            "  \"download_url\": \"{{ fake_pdf_data_uri() }}\",\n"
            "  \"file\": \"{{ fake_pdf_data_uri() }}\",\n"
            "  \"preview\": {\"link\": \"{{ fake_png_data_uri() }}\", \"kind\": \"image\"},\n"
            "  \"home\": \"{{ fake_url() }}\"\n"
            "}");
}

}  // namespace
}  // namespace tarnwhisk::codegen

namespace tarnwhisk::codegen {
namespace {

// A request may lack a query parameter or header that every recording echoed: an echo of a paging parameter writes
// what the preamble settled on, and any other is left out, wherever it stands, so that the body stays JSON.
TEST(GenerateTemplate, AnswersARequestThatLacksAnEchoedValue) {
  // The two fields depend on separate headers, so either can be absent alone. With only the second
  // present, no comma may be left before it; with neither, the object must come out as {}.
  const types::ObjectAnalysis meta{{{"tenant", FieldType::String{}}, {"trace", FieldType::String{}}}, {}};
  ResponseAnalysis analysis{.fields = {{"page", FieldType::Integer{}},
                                       {"per_page", FieldType::Integer{}},
                                       {"search", FieldType::String{}},
                                       {"meta", FieldType::Object{meta}},
                                       {"data", numbers_array()}},
                            .shape = "object"};
  // The recorded limit of 2 is the page size whenever the request gives no usable one.
  analysis.pagination = PaginationPattern{
      .style = PaginationStyle::ByPage, .recorded_limit = 2, .limit_field = "per_page", .next_field = "next"};
  // The page is echoed from the query and is also a paging parameter. Without it in the request
  // the body says 1, the page the preamble chose, while search disappears as a whole, its prefix
  // included.
  analysis.echoes.add("page", EchoedField{"page", "", "", false, EchoSource::Query});
  analysis.echoes.add("search", EchoedField{"q", "for ", "", false, EchoSource::Query});
  analysis.echoes.add("meta.tenant", EchoedField{"x-tenant", "", "", true, EchoSource::Header});
  analysis.echoes.add("meta.trace", EchoedField{"x-trace", "", "", true, EchoSource::Header});
  const std::string text = generate(analysis, "/orders");

  struct Case {
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string_view expected;
  };
  // In the expected objects, size stands for the number of items in data, so each case also checks
  // that the page holds as many items as per_page states. A fractional page is cut to its whole
  // part: "2.5" is answered as page 2.
  const std::vector<Case> cases = {
      {{}, {}, R"({"page":1,"per_page":2,"meta":{},"size":2})"},
      {{{"per_page", "3"}}, {}, R"({"page":1,"per_page":3,"meta":{},"size":3})"},
      {{{"page", "3"}, {"q", "shoes"}}, {}, R"({"page":3,"per_page":2,"search":"for shoes","meta":{},"size":2})"},
      // A page or size that is no usable number is answered as the recorded first page; a size past the bound is
      // capped, so that the page still renders.
      {{{"page", "abc"}, {"per_page", "1000000"}}, {}, R"({"page":1,"per_page":100,"meta":{},"size":100})"},
      {{{"page", "-3"}, {"per_page", "0"}}, {}, R"({"page":1,"per_page":2,"meta":{},"size":2})"},
      {{{"page", "2.5"}, {"per_page", "x"}}, {}, R"({"page":2,"per_page":2,"meta":{},"size":2})"},
      {{}, {{"x-trace", "t1"}}, R"({"page":1,"per_page":2,"meta":{"trace":"t1"},"size":2})"},
      {{},
       {{"x-tenant", "acme"}, {"x-trace", "t1"}},
       R"({"page":1,"per_page":2,"meta":{"tenant":"acme","trace":"t1"},"size":2})"},
  };
  for (const auto& [query, headers, expected] : cases) {
    types::RequestContext request = request_with(query);
    for (const auto& [name, value] : headers) request.headers.emplace(name, value);
    json::Value body = render(text, request);
    // A reference into body, so the changes below apply to the value that is compared at the end.
    json::Object& object = body.as_object();
    // The items are drawn at random, so only their number can be compared. It has to be taken
    // before data is erased.
    object["size"] = object.at("data").as_array().size();
    object.erase("data");
    object.erase("next");
    EXPECT_EQ(body, unwrap(json::parse(expected))) << text;
  }
}

}  // namespace
}  // namespace tarnwhisk::codegen
