// The response side of consolidation: shape compatibility, field analysis, echoes and paged envelopes.

#include "consolidator/analysis.h"

#include "consolidator/shape.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::consolidator {
namespace {

// The URL doubles as the id, so tests can name a mock in a partition by its URL. The body is
// stored as text even when it holds JSON, and the analysis has to parse it.
config::MockConfig recorded(std::string_view url, std::string_view body) {
  config::MockConfig mock;
  mock.id = types::SharedText(std::string(url));
  mock.match.emplace().url = std::string(url);
  config::StructuredResponse response;
  response.status = 200;
  response.body = std::string(body);
  mock.response = config::ResponseConfig{std::move(response)};
  return mock;
}

// A function-local static is built once on first use and shared by the tests that call this, so
// they must not depend on state left in it; the const reference guards against changing it.
const ResponseAnalyzer& analyzer() {
  static const ResponseAnalyzer instance(std::make_shared<profile::DefaultProfile>(), false, true);
  return instance;
}

// Objects fit when their keys agree and the values under them fit. Inside an array element a
// missing key or a null beside an object is tolerated, because elements of one list often differ
// that way. A null beside a number or an array fits anywhere, and integers fit with fractions, but
// a number never fits with a string in these rows.
TEST(ValuesCompatible, Table) {
  const std::vector<std::tuple<std::string_view, std::string_view, bool>> cases = {
      {R"({"a":1})", R"({"a":"x"})", false},
      {R"({"a":1})", R"({"a":null})", true},
      // Not found beside found, at the top and below it; an element's member is only sometimes set.
      {R"({"user":{"id":1}})", R"({"user":null})", false},
      {R"({"data":{"user":null}})", R"({"data":{"user":{"id":1}}})", false},
      {R"(null)", R"({"id":1})", false},
      {R"([{"parent":null}])", R"([{"parent":{"id":1}}])", true},
      {R"({"items":null})", R"({"items":[1]})", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"([{"a":1}])", R"([{"a":1,"b":2}])", true},
      {R"([])", R"([{"a":1}])", true},
      {R"([1])", R"(["x"])", false},
      {R"(1)", R"(2.5)", true},
  };
  for (const auto& [a, b, expected] : cases) {
    EXPECT_EQ(values_compatible(unwrap(json::parse(a)), unwrap(json::parse(b)), 0, false), expected) << a << " " << b;
  }
}

TEST(PartitionByResponse, StatusesAndShapesSplitLargestFirst) {
  // `missing` and `no_status` have the same body shape as `/a`, so the status is the one thing
  // that can keep them apart from it.
  auto missing = recorded("/c", R"({"a":1})");
  std::get<config::StructuredResponse>(missing.response->form).status = 404;
  auto no_status = recorded("/d", R"({"a":1})");
  std::get<config::StructuredResponse>(no_status.response->form).status.reset();
  const auto partitions =
      partition_by_response({recorded("/x", R"({"b":1})"), recorded("/a", R"({"a":1})"), recorded("/b", R"({"a":2})"),
                             missing, no_status, recorded("/t1", "plain"), recorded("/t2", "other text")});
  // The five groups are `/a` with `/b`, `/t1` with `/t2`, `/x`, the 404, and the mock without a
  // status. An absent status is thus not treated as 200.
  ASSERT_EQ(partitions.size(), 5U);
  EXPECT_EQ(partitions[0].size(), 2U);
  // Groups of equal size keep the order of their first member in the input: `/a` comes before
  // `/t1`, and `/x` before the single mocks that follow it. A sort that is not stable could break
  // this.
  EXPECT_EQ(partitions[0][0].id, "/a");
  EXPECT_EQ(partitions[1][0].id, "/t1");
  EXPECT_EQ(partitions[2][0].id, "/x");
}

TEST(AnalyzeFields, PresenceNullsAndVariation) {
  // `id` is present in four of four bodies and varies, `most` in three of four, `half` in two of
  // four. `kind` never changes, and `gone` is null in three of four.
  const std::vector<config::MockConfig> mocks = {
      recorded("/u/1", R"({"id":1,"kind":"user","half":1,"most":1,"gone":null})"),
      recorded("/u/2", R"({"id":2,"kind":"user","half":2,"most":2,"gone":null})"),
      recorded("/u/3", R"({"id":3,"kind":"user","most":3,"gone":null})"),
      recorded("/u/4", R"({"id":4,"kind":"user","gone":5})"),
  };
  const auto analysis = analyzer().analyze_response_patterns(mocks, "/u/{id}");
  EXPECT_EQ(analysis.shape, "object");
  // The names are copied out and sorted so that the test does not depend on the order in which
  // fields are reported.
  std::vector<std::string> typed;
  for (const auto& [name, type] : analysis.fields) typed.push_back(name);
  std::sort(typed.begin(), typed.end());
  EXPECT_EQ(typed, (std::vector<std::string>{"id", "most"}));
  // `half` appears neither here nor among the typed fields: present in just two of four bodies, it
  // is left out. `gone` is fixed to null despite the single 5, since null prevails.
  ASSERT_EQ(analysis.fixed_values.size(), 2U);
  for (const auto& [name, value] : analysis.fixed_values) {
    EXPECT_EQ(value, name == "kind" ? json::Value("user") : json::Value()) << name;
  }
  // Each body's `id` equals the segment that `{id}` captures from its own URL, so the value can be
  // copied from the request.
  const auto* echo = analysis.echoes.echo("id");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->key, "id");
  EXPECT_EQ(echo->source, codegen::EchoSource::Capture);
  // The bodies hold numbers, so the copied segment must be written without quotes to keep the JSON
  // type.
  EXPECT_FALSE(echo->quoted);
}

TEST(FindEchoedFields, AffixesNeedFourCharacters) {
  // The captured `1001` has four characters and sits at the end of `user-1001`, so the rest,
  // `user-`, becomes the prefix.
  const auto long_ids = ResponseAnalyzer::find_echoed_fields(
      false, {recorded("/users/1001", ""), recorded("/users/1002", "")},
      {json::parse(R"({"ref":"user-1001"})").value(), json::parse(R"({"ref":"user-1002"})").value()}, "/users/{id}");
  const auto* echo = long_ids.echo("ref");
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->prefix, "user-");
  EXPECT_TRUE(echo->quoted);

  // Here the capture is a single character. Finding `1` inside a longer string is too likely to be
  // chance, so no echo is claimed.
  const auto short_ids = ResponseAnalyzer::find_echoed_fields(
      false, {recorded("/users/1", ""), recorded("/users/2", "")},
      {json::parse(R"({"ref":"user-1"})").value(), json::parse(R"({"ref":"user-2"})").value()}, "/users/{id}");
  EXPECT_TRUE(short_ids.empty());

  // A whole-value match has no length limit, but it must hold for each recording: 1 matches
  // `/users/1`, 7 does not match `/users/2`, and the field is dropped.
  const auto broken = ResponseAnalyzer::find_echoed_fields(
      false, {recorded("/users/1", ""), recorded("/users/2", "")},
      {json::parse(R"({"id":1})").value(), json::parse(R"({"id":7})").value()}, "/users/{id}");
  EXPECT_TRUE(broken.empty());
}

TEST(FindRoleField, NamesAndFallback) {
  const auto first =
      json::parse(R"({"total_count":3,"offset":0,"items":[],"has_more":"yes","totalResults":4})").value();
  // The list holds bare pointers into `first`, which therefore has to outlive it.
  const std::vector<const json::Object*> objects = {&first.get_object()};
  using profile::PaginationRole;
  // Both `total_count` and `totalResults` are present; the former wins, and the latter serves only
  // when nothing better is found, as the last check shows.
  EXPECT_EQ(ResponseAnalyzer::find_role_field(objects, PaginationRole::Total, nullptr), "total_count");
  EXPECT_EQ(ResponseAnalyzer::find_role_field(objects, PaginationRole::Offset, nullptr), "offset");
  // A name is not enough. `has_more` holds the string `yes` where a boolean is needed, so the role
  // stays unfilled.
  EXPECT_EQ(ResponseAnalyzer::find_role_field(objects, PaginationRole::HasMore, nullptr), std::nullopt);
  const auto other = json::parse(R"({"totalResults":4})").value();
  const std::vector<const json::Object*> fallback = {&other.get_object()};
  EXPECT_EQ(ResponseAnalyzer::find_role_field(fallback, PaginationRole::Total, nullptr), "totalResults");
}

TEST(Pagination, NextKindsStaticQueryAndLinkBase) {
  const auto paged = analyzer().analyze_response_patterns(
      {recorded("/items?page=1", R"({"data":[{"n":1}],"total":9,"next":"https://api.example/items?page=2&sort=name"})"),
       recorded("/items?page=2",
                R"({"data":[{"n":2}],"total":9,"next":"https://api.example/items?page=3&sort=name"})")},
      "/items");
  // The varying `page` in the recorded URLs sets the style. The link base is the `next` link up to
  // its `?`, and `sort=name`, which the links carry but the requests do not, is kept as the static
  // query so that generated links repeat it.
  ASSERT_TRUE(paged.pagination);
  EXPECT_EQ(paged.pagination->style, codegen::PaginationStyle::ByPage);
  EXPECT_EQ(paged.pagination->static_query, "sort=name");
  EXPECT_EQ(paged.pagination->link_base, "https://api.example/items");
  EXPECT_EQ(paged.pagination->observed_total, 9);

  const auto cursor =
      analyzer().analyze_response_patterns({recorded("/items?cursor=a", R"({"data":[{"n":1}],"next":"b1x"})"),
                                            recorded("/items?cursor=b", R"({"data":[{"n":2}],"next":"c2y"})")},
                                           "/items");
  // `next` is a bare token here instead of a link, so there is no address to read a parameter name
  // from. The name comes from the recorded query, where `cursor` varies.
  ASSERT_TRUE(cursor.pagination);
  EXPECT_EQ(cursor.pagination->style, codegen::PaginationStyle::ByCursor);
  EXPECT_EQ(cursor.pagination->cursor_param, "cursor");
}

}  // namespace
}  // namespace tarnwhisk::consolidator
