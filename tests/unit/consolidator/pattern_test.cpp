// The request-side readers and rewrites of consolidation: segments, URLs, volatile parameters, the duplicate key and
// the widening of a surviving mock.

#include "consolidator/pattern.h"

#include "consolidator/duplicate_key.h"
#include "consolidator/segments.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::consolidator {
namespace {

config::MockConfig mock(std::string_view yaml) { return unwrap(record::read_yaml<config::MockConfig>(yaml)); }

// The URL goes into single-quoted YAML so that `:`, `?`, `{` and `[` reach the mock unparsed; a
// URL with a single quote would break it.
config::MockConfig at(std::string_view url) { return mock(fmt::format("id: m\nmatch: {{url: '{}'}}\n", url)); }

const profile::DefaultProfile kDefault;

TEST(Segments, BuiltInNamesAndNumbering) {
  EXPECT_EQ(generalise_lone_path("/a/1/b/2/c/3", kDefault, 1, false), "/a/{id}/b/{id2}/c/{id3}");
  // Each kind of segment has its own name, and a segment that fits none, such as `word`, is left
  // alone.
  EXPECT_EQ(generalise_lone_path("/u/123e4567-e89b-12d3-a456-426614174000/2024-01-31/word", kDefault, 1, false),
            "/u/{uuid}/{date}/word");
  // The UUID test accepts lower-case digits only, so the upper-case form remains a literal
  // segment.
  EXPECT_EQ(generalise_lone_path("/u/123E4567-E89B-12D3-A456-426614174000", kDefault, 1, false),
            "/u/123E4567-E89B-12D3-A456-426614174000");
  // With 6 in place of 1, `12345` stays and `123456` is replaced. Kept segments do not count for
  // the numbering, hence `{id}` and not `{id2}`.
  EXPECT_EQ(generalise_lone_path("/n/12345/123456", kDefault, 6, true), "/n/12345/{id}");
}

// Covers the outcomes a profile can give: keep as literal, name a parameter, name one that cannot
// be used, and no decision at all.
class Locking final : public profile::ConsolidationProfile {
 public:
  std::string_view name() const override { return "locking"; }
  std::optional<profile::SegmentDecision> normalize_segment(const profile::SegmentContext& segment) const override {
    if (segment.segment == "v1") return profile::Literal{};
    if (segment.segment == "me") return profile::Param{"user"};
    if (segment.segment == "bad") return profile::Param{"a/b"};
    return std::nullopt;
  }
};

TEST(Segments, TheProfileLocksWhatItDecides) {
  // The first, empty segment is what stands before the leading slash. `locked` runs parallel to
  // `segments`, one flag for each.
  const auto result = apply_profile_normalizers({"", "v1", "me", "bad", "{x}"}, "/v1/me/bad/{x}", Locking());
  EXPECT_EQ(result.segments, (std::vector<std::string>{"", "v1", "{user}", "bad", "{x}"}));
  // `v1` is locked although its text did not change, so that later steps leave it literal. `bad`
  // was given the name `a/b`, whose slash would split the segment in two; the decision is
  // discarded and the segment stays open to later steps, as does `{x}`.
  EXPECT_EQ(result.locked, (std::vector<bool>{false, true, true, false, false}));
}

TEST(Urls, BasePathAndRequestTarget) {
  // The `exact:` marker, the host and the query are removed, so mocks that differ only in these
  // share a base path.
  EXPECT_EQ(extract_base_path(at("exact:https://shop.example/shop/items?page=2")), "/shop/items");
  EXPECT_EQ(extract_base_path(at("/shop/items?page=2")), "/shop/items");
  // A regular expression has no path to cut out and comes back whole.
  EXPECT_EQ(extract_base_path(at("^/users/[0-9]+$")), "^/users/[0-9]+$");
  // A URL with a host and no path stands for the root. Unlike the base path, the request target
  // below keeps its query.
  EXPECT_EQ(request_url(at("https://shop.example")), "/");
  EXPECT_EQ(request_url(at("https://shop.example/a?b=1")), "/a?b=1");
  EXPECT_EQ(request_url(at("/a?b=1")), "/a?b=1");
}

TEST(VolatileParameter, Table) {
  const std::vector<std::tuple<std::string_view, std::string_view, bool>> cases = {
      {"_", "x", true},
      {"_t", "x", true},
      {"Cache-Buster", "x", true},
      {"request_id", "x", true},
      {"ts", "", true},
      {"page", "2", false},
      {"", "1700000000", true},
      {"id", "3700000000", false},
      {"q", "0700000000", false},
      {"q", "abcdefghijklmnop", false},
      {"q", "abcDEF1234567890", true},
      {"q", "123e4567-e89b-12d3-a456-426614174000", true},
      {"q", "123E4567-E89B-12D3-A456-426614174000", false},
  };
  // The first rows are decided by the name, whatever the value: case and dashes are folded, and an
  // empty `ts` still counts. The later ones are decided by the value. Ten digits are not enough,
  // since 1700000000 counts while 3700000000 and 0700000000 do not, and sixteen lower-case letters
  // may be an ordinary word where mixed case with digits is not. As with path segments, only the
  // lower-case UUID is recognised.
  for (const auto& [name, value, expected] : cases) {
    EXPECT_EQ(is_volatile_parameter(name, value), expected) << name << "=" << value;
  }
}

TEST(QueryAnalysis, VaryingAndFixed) {
  const auto analysis = analyze_query_param_variations(
      {at("/items?page=1&sort=name"), at("/items?page=2&sort=name"), at("https://h.example/items?page=3")});
  // `page` takes the values 1, 2 and 3. `sort` is missing from the third URL, yet it counts as
  // fixed because the values that do occur agree.
  EXPECT_EQ(analysis.varying, std::vector<std::string>{"page"});
  EXPECT_EQ(analysis.fixed, std::vector<std::string>{"sort"});
  EXPECT_TRUE(analysis.any_varying);
  // The third mock names a host and the others do not; paths are compared without it.
  EXPECT_TRUE(analysis.single_path);
  EXPECT_FALSE(analyze_query_param_variations({at("/a"), at("/b")}).single_path);
}

TEST(DuplicateKey, OrderBlindButResponseSensitive) {
  const auto a =
      mock("id: a\nmatch: {methods: [GET, POST], query: {x: '1', y: '2'}}\nresponse: {status: 200, body: ok}\n");
  const auto b =
      mock("id: b\nmatch: {methods: [POST, GET], query: {y: '2', x: '1'}}\nresponse: {status: 200, body: ok}\n");
  // The order of methods and query entries has no effect on what a mock matches, so it must not
  // affect the key.
  EXPECT_EQ(DuplicateKey::of(a), DuplicateKey::of(b));
  const auto other_status =
      mock("id: c\nmatch: {methods: [GET, POST], query: {x: '1', y: '2'}}\nresponse: {status: 201, body: ok}\n");
  EXPECT_NE(DuplicateKey::of(a), DuplicateKey::of(other_status));
  const auto other_header = mock(
      "id: d\nmatch: {methods: [GET, POST], query: {x: '1', y: '2'}}\nresponse: {status: 200, body: ok, headers: {x-a: "
      "b}}\n");
  EXPECT_NE(DuplicateKey::of(a), DuplicateKey::of(other_header));
  config::MockConfig shortcuts;
  shortcuts.response = config::ResponseConfig{config::StatusShortcuts{{404, "missing"}, {200, "found"}}};
  // With several statuses given as shortcuts the key takes the text of 200, even though 404 is
  // written first here.
  EXPECT_EQ(DuplicateKey::of(shortcuts).body_text, "found");
}

TEST(DuplicateKey, BehaviourBesidesTheBodyKeepsMocksApart) {
  const auto plain = mock("id: a\nmatch: {url: /x}\nresponse: {status: 200}\n");
  const auto templated = mock("id: b\nmatch: {url: /x}\nresponse: {status: 200, template: '{{ 1 }}'}\n");
  const auto failing = mock("id: c\nmatch: {url: /x}\nresponse: {status: 200}\nnetwork_error: true\n");
  // The key does not cover the template, so these two collide. Equal keys therefore only nominate
  // a pair, and `are_duplicates` must still compare the rest; relying on the key alone would drop
  // the templated mock.
  EXPECT_EQ(DuplicateKey::of(plain), DuplicateKey::of(templated));
  EXPECT_FALSE(are_duplicates(plain, DuplicateKey::of(plain), templated, DuplicateKey::of(templated)));
  EXPECT_FALSE(are_duplicates(plain, DuplicateKey::of(plain), failing, DuplicateKey::of(failing)));
  EXPECT_TRUE(are_duplicates(plain, DuplicateKey::of(plain), plain, DuplicateKey::of(plain)));
}

TEST(RelaxMatch, KeepsOnlyWhatEveryMemberShares) {
  auto survivor = mock("id: s\nmatch: {query: {a: '1', b: '2'}, headers: {x-k: v, x-t: t1}}\n");
  const std::vector group = {mock("id: 1\nmatch: {query: {a: '1', b: '2'}, headers: {x-k: v, x-t: t1}}\n"),
                             mock("id: 2\nmatch: {query: {a: '1', b: '3'}, headers: {x-k: v, x-t: t2}}\n")};
  // `b` is 2 in one member and 3 in the other, and `x-t` differs as well, so both criteria go.
  // Keeping either would make the survivor miss requests the second member used to answer.
  relax_match_to_group(survivor, group);
  EXPECT_EQ(survivor.match->query, (support::SortedMap<std::string>{{"a", "1"}}));
  EXPECT_EQ(survivor.match->headers.size(), 1U);
  EXPECT_TRUE(survivor.match->headers.contains("x-k"));

  auto gql = mock("id: g\nmatch: {graphql: {operation: GetUser, variables: {id: 1}}}\n");
  relax_match_to_group(gql, {mock("id: 1\nmatch: {graphql: {operation: GetUser, variables: {id: 1}}}\n"),
                             mock("id: 2\nmatch: {graphql: {operation: GetUser, variables: {id: 2}}}\n")});
  // The variables differ, 1 against 2, and are removed; what remains is the bare operation name,
  // so the form changes to the plain string alternative.
  EXPECT_EQ(std::get<std::string>(gql.match->graphql->form), "GetUser");
}

// What a merged mock may answer of a recording: literal and "{name}" segments are compared, an exact URL as it stands,
// and every wider pattern is taken to match.
TEST(MayAnswer, ComparesWhatItCanReadOfTheUrl) {
  struct Case {
    std::string_view url;
    std::string_view recorded;
    bool answers;
  };
  // Under `exact:` braces and brackets are ordinary characters, so `{id}` there matches nothing
  // but itself and `filter[a]` is compared literally with its value. A host in the mock's URL is
  // set aside when the recording has none.
  const Case cases[] = {
      {"/users/{id}", "exact:/users/7", true},
      {"/users/{id}", "exact:/orders/7", false},
      {"exact:/users/{id}", "exact:/users/7", false},
      {"exact:/search?filter[a]=1", "exact:/search?filter[a]=1", true},
      {"exact:/search?filter[a]=1", "exact:/search?filter[a]=2", false},
      {"prefix:/users", "exact:/users/7", true},
      {"/users/:id", "exact:/users/7", true},
      {"glob:/users/*", "exact:/users/7", true},
      {"https://api.example/users/7?x=1", "exact:/users/7?x=1", true},
      {"exact:https://api.example/users/7", "exact:/users/8", false},
  };
  // Sits beside each recording as a decoy. No row that expects false may match `/users` either, or
  // `any_answered_by` would report true on its account.
  const auto elsewhere = at("exact:/users");
  for (const Case& c : cases) {
    const auto recorded = at(c.recorded);
    EXPECT_EQ(may_answer(at(c.url), RecordedRequest(recorded)), c.answers) << c.url << " " << c.recorded;
    // Found by their paths among others, the recorded requests give the same answer.
    EXPECT_EQ(RecordedRequests({elsewhere, recorded}).any_answered_by(at(c.url)), c.answers) << c.url;
  }
}

TEST(PinLastingQuery, DropsVolatileParametersOfALoneMock) {
  const auto recorded = at("/search?q=shoes&_=1700000000000");
  auto pinned = recorded;
  pin_lasting_query(pinned, {recorded});
  // The whole query leaves the URL: `q` moves into the query criteria, and `_` is dropped because
  // its value would not recur in a later request.
  EXPECT_EQ(*pinned.match->url, "/search");
  EXPECT_EQ(pinned.match->query, (support::SortedMap<std::string>{{"q", "shoes"}}));

  // With no volatile parameter there is nothing to drop, so the mock is left exactly as it was,
  // its query still in the URL.
  const auto lasting = at("/search?q=shoes");
  auto unchanged = lasting;
  pin_lasting_query(unchanged, {lasting});
  EXPECT_EQ(unchanged, lasting);
  auto pair = recorded;
  // The rewrite is for a group of one; with two members even the volatile parameter stays in
  // place.
  pin_lasting_query(pair, {recorded, recorded});
  EXPECT_EQ(pair, recorded);
}

}  // namespace
}  // namespace tarnwhisk::consolidator
