// Whole runs of the consolidator over small recorded collections.

#include "consolidator/consolidator.h"

#include <array>

#include <fmt/format.h>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::consolidator {
namespace {

config::MockCollectionConfig collection(std::string_view yaml) {
  return unwrap(record::read_yaml<config::MockCollectionConfig>(yaml));
}

// The consolidator is gone on return, and its provenance and counts with it. Tests that need those
// build their own instance.
config::MockCollectionConfig run(std::string_view yaml, ConsolidatorOptions options = {}) {
  MockConsolidator consolidator(std::move(options));
  return consolidator.consolidate(collection(yaml));
}

// Output order is kept, so comparing with this list checks the order of the mocks as well as which
// ones survived.
std::vector<std::string> ids(const config::MockCollectionConfig& result) {
  std::vector<std::string> out;
  for (const auto& mock : result.mocks) out.push_back(mock.id.str());
  return out;
}

// Doubled braces are literal braces to fmt. The bodies land inside single-quoted YAML, so they may
// hold double quotes but no single quote. The URLs differ in the last segment alone, and three
// mocks are enough to merge by default where two are not.
std::string users(std::string_view body_a, std::string_view body_b, std::string_view body_c) {
  return fmt::format(
      "mocks:\n"
      "- {{id: u1, match: {{url: /users/1}}, response: {{status: 200, body: '{}'}}}}\n"
      "- {{id: u2, match: {{url: /users/2}}, response: {{status: 200, body: '{}'}}}}\n"
      "- {{id: u3, match: {{url: /users/3}}, response: {{status: 200, body: '{}'}}}}\n",
      body_a, body_b, body_c);
}

TEST(Consolidate, EmptyAndNaming) {
  MockConsolidator consolidator({});
  const auto empty = consolidator.consolidate({});
  EXPECT_TRUE(empty.mocks.empty());
  EXPECT_EQ(empty.name, "Consolidated Mocks");
  // No input would mean dividing by zero; the reduction is reported as 100.0% instead.
  EXPECT_EQ(empty.description, "Consolidated from 0 mocks. Reduction: 100.0%");
  // Everything beside the mocks has to survive a run, here even with no mocks at all: the disabled
  // flag, the variables and the machines are carried over, and only the name gains a suffix.
  const auto named =
      run("name: Orders\nenabled: false\nvars: {a: 1}\nmachines: {door: {states: [{name: shut}]}}\nmocks: []\n");
  EXPECT_EQ(named.name, "Orders (Consolidated)");
  EXPECT_FALSE(named.enabled);
  ASSERT_TRUE(named.vars);
  EXPECT_TRUE(named.machines);
}

TEST(Consolidate, ExactDuplicatesCollapseIntoTheFirst) {
  MockConsolidator consolidator({});
  const auto result = consolidator.consolidate(collection(
      "mocks:\n- {id: a, once: true, match: {url: /x}, response: ok}\n- {id: b, match: {url: /x}, response: ok}\n"
      "- {id: c, once: true, match: {url: /x}, response: ok}\n"));
  EXPECT_EQ(ids(result), std::vector<std::string>{"a"});
  // One of the three duplicates answers without limit, so the survivor must too. Keeping `once`
  // from `a` would make the second request fail where `b` used to answer.
  EXPECT_FALSE(result.mocks[0].once);
  // The lineage of a survivor includes its own id and follows input order.
  EXPECT_EQ(*consolidator.provenance().lineage("a"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(consolidator.input_count(), 3U);
  EXPECT_EQ(consolidator.output_count(), 1U);
}

TEST(Consolidate, SameBodiesBecomeOneStaticMock) {
  const auto result = run(users(R"({"ok":true})", R"({"ok":true})", R"({"ok":true})"));
  // The merged id is built from the first member, so it stays stable as long as the input order
  // does.
  ASSERT_EQ(ids(result), std::vector<std::string>{"u1-consolidated"});
  EXPECT_EQ(result.mocks[0].match->urls, std::vector<std::string>{"/users/{id}"});
  // The single `url` has to be cleared when `urls` takes over, or the mock would still carry
  // `/users/1` as a criterion.
  EXPECT_FALSE(result.mocks[0].match->url);
  // Three mocks became one, and 1 - 1/3 is 66.7%.
  EXPECT_EQ(result.description, "Consolidated from 3 mocks. Reduction: 66.7%");
}

TEST(Consolidate, AMergedSequenceAnswersOnceOnlyWhenEveryMemberDid) {
  for (const bool every : {true, false}) {
    std::string yaml = "mocks:\n";
    for (int i = 1; i <= 3; ++i) {
      // With `every` false only `u2` gets `once: false`; a single lasting member is enough to make
      // the merged mock lasting.
      yaml += fmt::format("- {{id: u{0}, once: {1}, match: {{url: /users/{0}}}, response: {{status: 200, body: x}}}}\n",
                          i, every || i != 2);
    }
    const auto result = run(yaml);
    ASSERT_EQ(ids(result), std::vector<std::string>{"u1-consolidated"});
    EXPECT_EQ(result.mocks[0].once, every);
  }
}

TEST(Consolidate, VaryingBodiesNeedTemplates) {
  const auto bodies = users(R"({"id":1,"name":"Ann"})", R"({"id":2,"name":"Bob"})", R"({"id":3,"name":"Cy"})");
  // Without templates no single fixed body could stand for Ann, Bob and Cy, so nothing is merged.
  EXPECT_EQ(ids(run(bodies, {.enable_templates = false})), (std::vector<std::string>{"u1", "u2", "u3"}));
  const auto templated = run(bodies);
  ASSERT_EQ(ids(templated), std::vector<std::string>{"u1-smart-template"});
  const auto& response = std::get<config::StructuredResponse>(templated.mocks[0].response->form);
  // The template replaces the body instead of joining it, so the response has one source for its
  // text, while the shared status is kept.
  EXPECT_TRUE(response.template_text);
  EXPECT_FALSE(response.body);
  EXPECT_EQ(response.status, 200);
}

// A fixed answer stands only for bodies that are equal; bodies that differ with nothing to generate keep their own.
TEST(Consolidate, BodiesThatDifferWithNoFieldsStayAsRecorded) {
  // The rows cover plain text, markup, bare JSON numbers and strings, arrays, and objects whose
  // keys differ. In the second-last row the first and third bodies are equal, yet that pair must
  // not merge either. In the last row each object has a key the others lack, so they do not even
  // share a shape.
  const std::vector<std::array<std::string_view, 3>> differing = {
      {"note 1", "note 2", "note 3"},
      {"<p>1</p>", "<p>2</p>", "<p>3</p>"},
      {"7", "14", "21"},
      {R"("a")", R"("b")", R"("c")"},
      {"[1,2]", "[2,3]", "[3,4]"},
      {R"([{"a":1}])", R"([{"a":1},{"a":1}])", R"([{"a":1}])"},
      {R"({"a":1,"x":1})", R"({"a":1,"y":1})", R"({"a":1,"z":1})"},
  };
  for (const auto& bodies : differing) {
    // The outcome must not depend on the option: templates being allowed does not help when there
    // is no field to generate.
    for (const bool templates : {true, false}) {
      EXPECT_EQ(ids(run(users(bodies[0], bodies[1], bodies[2]), {.enable_templates = templates})),
                (std::vector<std::string>{"u1", "u2", "u3"}))
          << bodies[0] << " " << templates;
    }
  }
  // The same JSON value written otherwise is the same answer.
  EXPECT_EQ(ids(run(users(R"({"a": [1, 2]})", R"({"a":[1,2]})", R"({ "a":[1,2] })"), {.enable_templates = false})),
            std::vector<std::string>{"u1-consolidated"});
}

TEST(Consolidate, ParametersAreNamedByWhatVaries) {
  // Plain-text bodies fit together and have no fields to template.
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{"/a/1/b/7", "/a/2/b/8", "/a/3/b/9"}, "/a/{id}/b/{id2}"},
      {{"/o/123e4567-e89b-12d3-a456-426614174000/i/1", "/o/223e4567-e89b-12d3-a456-426614174000/i/2",
        "/o/323e4567-e89b-12d3-a456-426614174000/i/3"},
       "/o/{uuid}/i/{id}"},
      {{"/d/2024-01-01", "/d/2024-01-02", "/d/2024-01-03"}, "/d/{date}"},
  };
  // The number counts earlier parameters of the same name, not the position in the path. Two
  // numeric segments give `{id}` and `{id2}`, while `{id}` after `{uuid}` needs no number.
  for (const auto& [urls, expected] : cases) {
    std::string yaml = "mocks:\n";
    // The URL is used as the id too, which spares the table a third column; both are quoted
    // because of the characters in them.
    for (const auto url : urls) yaml += fmt::format("- {{id: '{0}', match: {{url: '{0}'}}, response: 'found'}}\n", url);
    const auto result = run(yaml);
    ASSERT_EQ(result.mocks.size(), 1U) << expected;
    EXPECT_EQ(result.mocks[0].match->urls, std::vector<std::string>{std::string(expected)});
  }
}

TEST(Consolidate, MergedMocksSitBelowTheRecordedOnesBesideThem) {
  // Five users with varying bodies stay as recorded without templates; three empty ones merge into /users/{id},
  // which must not outrank the five.
  std::string yaml = "mocks:\n";
  for (int i = 1; i <= 5; ++i) {
    // In the run of closing braces the first ends the `{0}` field and the next two make one
    // literal brace, so the body for 1 is `{"n":1}`.
    yaml += fmt::format(
        "- {{id: v{0}, match: {{url: /users/{0}}}, response: {{status: 200, body: '{{\"n\":{0}}}'}}}}\n", i);
  }
  for (int i = 6; i <= 8; ++i) {
    yaml += fmt::format("- {{id: e{0}, match: {{url: /users/{0}}}, response: {{status: 200, body: '[]'}}}}\n", i);
  }
  const auto result = run(yaml, {.enable_templates = false});
  ASSERT_EQ(result.mocks.size(), 6U);
  EXPECT_EQ(result.mocks[0].id, "e6-consolidated");
  // The merged mock keeps the default of 100 and the recorded ones beside it move up to 101.
  // `/users/{id}` also matches `/users/1` to `/users/5`, so at a higher priority it would answer
  // `[]` for them.
  EXPECT_EQ(result.mocks[0].priority, 100U);
  for (std::size_t i = 1; i < result.mocks.size(); ++i) EXPECT_EQ(result.mocks[i].priority, 101U);
}

TEST(Consolidate, RaisingStopsAtTheHighestPriority) {
  // 4294967295 is the largest value of an unsigned 32-bit integer. Adding one in that width wraps
  // to 0, which would drop the mock from the highest priority to the lowest, so raising has to
  // stop there.
  const auto result =
      run("mocks:\n"
          "- {id: a, priority: 4294967295, match: {url: /p/1}, response: {status: 200, body: '[]'}}\n"
          "- {id: b, priority: 4294967295, match: {url: /p/2}, response: {status: 200, body: '[]'}}\n"
          "- {id: c, priority: 4294967295, match: {url: /p/3}, response: {status: 200, body: '{}'}}\n");
  ASSERT_EQ(ids(result), (std::vector<std::string>{"a", "b", "c"}));
  for (const auto& mock : result.mocks) EXPECT_EQ(mock.priority, 4294967295U);
}

TEST(Consolidate, MembersMustAgreeBeyondTheBody) {
  // Status and body are the same in all three, and only the file differs. Merging would keep one
  // file and lose the other two.
  const auto result =
      run("mocks:\n"
          "- {id: a, match: {url: /s/1}, response: {status: 200, body: x, file: a.txt}}\n"
          "- {id: b, match: {url: /s/2}, response: {status: 200, body: x, file: b.txt}}\n"
          "- {id: c, match: {url: /s/3}, response: {status: 200, body: x, file: c.txt}}\n");
  EXPECT_EQ(ids(result), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Consolidate, StreamingMocksComeLastAndKeysSeparate) {
  // `low`, `normal` and `high` give the same answer on paths that would generalise to `/p/{id}`;
  // their priorities 99, 100 and 500 alone keep them apart. The three `/h/` mocks do merge
  // although one has no host and the others differ in it, since grouping goes by path.
  const auto result =
      run("mocks:\n"
          "- {id: s, match: {url: /events}, sse: {retry: 1000}}\n"
          "- {id: low, priority: 99, match: {url: /p/1}, response: a}\n"
          "- {id: normal, priority: 100, match: {url: /p/2}, response: a}\n"
          "- {id: high, priority: 500, match: {url: /p/3}, response: a}\n"
          "- {id: host1, match: {url: 'exact:https://a.example/h/1'}, response: b}\n"
          "- {id: host2, match: {url: 'https://b.example/h/2'}, response: b}\n"
          "- {id: host3, match: {url: /h/3}, response: b}\n");
  // `s` is first in the input and last in the output, while the remaining mocks follow input
  // order.
  EXPECT_EQ(ids(result), (std::vector<std::string>{"low", "normal", "high", "host1-consolidated", "s"}));
}

TEST(Consolidate, PartitionKeys) {
  MockConsolidator consolidator({});
  const auto key = [&](std::string_view yaml) {
    return consolidator.partition_key(unwrap(record::read_yaml<config::MockConfig>(yaml)));
  };
  // Without a `match` there is nothing to build a key from, so such mocks share a constant one.
  EXPECT_EQ(key("id: a\n"), "unknown");
  // When both are given, the `methods` list is used and `method` is ignored. The numeric segment
  // is already generalised in the key, which is what brings `/u/1` and `/u/2` together.
  EXPECT_EQ(key("id: a\nmatch: {method: GET, methods: [POST], url: /u/1}\n"), "POST:/u/{id}::rest:normal:enabled");
  // `ABC` is not recognised as a variable segment and stays, so the key separates it from
  // `/u/{id}`.
  EXPECT_EQ(key("id: a\nmatch: {url: /u/ABC}\n"), "GET:/u/ABC::rest:normal:enabled");
  EXPECT_EQ(key("id: a\nmatch: {url: 'users/1'}\n"), "GET:/{id}::rest:normal:enabled");
  // GraphQL operations usually share one URL. The operation name in the key keeps different
  // operations from being grouped.
  EXPECT_EQ(key("id: a\nmatch: {url: '/g', graphql: {operation: GetUser}}\n"), "GET:/g::gql:op:GetUser:normal:enabled");
}

// A merged mock must not answer a request that was recorded with another answer. Recordings of /x that differ in a
// query criterion would merge into a mock without it, which answers the 404 recorded for /x as well: all stay as
// recorded. Missing records beside found ones merge onto their recorded URLs, above the generalised path.
TEST(Consolidate, KeepsApartWhatAMergedMockWouldAnswerWrongly) {
  const auto queried =
      run("mocks:\n"
          "- {id: a, match: {url: /x, query: {v: '1'}}, response: {status: 200, body: same}}\n"
          "- {id: b, match: {url: /x, query: {v: '2'}}, response: {status: 200, body: same}}\n"
          "- {id: c, match: {url: /x, query: {v: '3'}}, response: {status: 200, body: same}}\n"
          "- {id: d, match: {url: /x}, response: {status: 404, body: gone}}\n");
  ASSERT_EQ(ids(queried), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Staying as recorded covers the criteria too: `a` must still ask for its own `v`.
  EXPECT_EQ(queried.mocks[0].match->query.size(), 1U);

  std::string yaml = "mocks:\n";
  // The ids from 901 on are the missing records: they answer 404 with `gone`, the others 200 with
  // `found`, so there are two groups of three.
  for (const int id : {1, 2, 3, 901, 902, 903}) {
    yaml += fmt::format("- {{id: u{0}, match: {{url: /u/{0}}}, response: {{status: {1}, body: {2}}}}}\n", id,
                        id > 900 ? 404 : 200, id > 900 ? "gone" : "found");
  }
  const auto found = run(yaml);
  ASSERT_EQ(ids(found), (std::vector<std::string>{"u1-consolidated", "u901-consolidated"}));
  EXPECT_EQ(found.mocks[0].match->urls, (std::vector<std::string>{"/u/{id}"}));
  // Both groups would generalise to the same `/u/{id}`, so the second keeps its exact URLs. The
  // merged mock for found records also matches `/u/901`, which is why the priority check below
  // matters.
  EXPECT_EQ(found.mocks[1].match->urls, (std::vector<std::string>{"/u/901", "/u/902", "/u/903"}));
  EXPECT_GT(found.mocks[1].priority, found.mocks[0].priority);
}

// Returns the same answer whatever it is asked, so a test controls the score alone. An empty
// answer means the scorer has no opinion, and the decision goes back to the size rule.
class FixedScorer final : public PartitionScorer {
 public:
  explicit FixedScorer(std::optional<double> answer) : answer_(answer) {}
  std::optional<double> score(const std::vector<config::MockConfig>& /*partition*/,
                              const profile::ConsolidationProfile& /*profile*/) const override {
    return answer_;
  }

 private:
  std::optional<double> answer_;
};

TEST(Consolidate, TheScorerDecidesBeforeTheSizeRule) {
  // Two members are too few for the size rule, so a merge of this pair can come only from the
  // scorer.
  const auto pair =
      "mocks:\n- {id: a, match: {url: /s/1}, response: same}\n- {id: b, match: {url: /s/2}, response: same}\n";
  const auto with = [&](std::optional<double> answer) {
    return ids(run(pair, {.scorer = std::make_shared<FixedScorer>(answer)}));
  };
  // The limit is inclusive: 0.5 merges and 0.49 does not.
  EXPECT_EQ(with(0.5), std::vector<std::string>{"a-consolidated"});
  EXPECT_EQ(with(0.49), (std::vector<std::string>{"a", "b"}));
  // With no score the size rule applies, and it leaves two mocks apart.
  EXPECT_EQ(with(std::nullopt), (std::vector<std::string>{"a", "b"}));
}

TEST(Consolidate, SingletonsGeneraliseWhenAsked) {
  const auto result =
      run("mocks:\n"
          "- {id: a, match: {url: '/n/12345/123456?q=shoes&_=1700000000000'}, response: {status: 200, body: '[]'}}\n",
          {.generalise_singletons = true});
  // A group of one still goes through the merge and gets the suffix. In its path `12345` has five
  // digits and stays, while `123456` has six and becomes `{id}`.
  ASSERT_EQ(ids(result), std::vector<std::string>{"a-consolidated"});
  const auto& match = *result.mocks[0].match;
  // The lone path keeps short numbers; the cache-buster leaves the URL for a lasting query criterion.
  EXPECT_EQ(match.urls, std::vector<std::string>{"/n/12345/{id}"});
  EXPECT_EQ(match.query, (support::SortedMap<std::string>{{"q", "shoes"}}));
}

// Splits by the last character, so `/users/1` gets `one` and `/users/2` and `/users/3` get
// `other`. This works only if the profile is handed the recorded path: `/users/{id}` would give
// `other` for all three.
class ByResource final : public profile::ConsolidationProfile {
 public:
  std::string_view name() const override { return "by-resource"; }
  std::optional<std::string> resource_key(std::string_view path) const override {
    return path.ends_with('1') ? "one" : "other";
  }
};

TEST(Consolidate, ResourcesOfTheProfileNeverMerge) {
  // The same bodies merge under the default profile. Here the resource key cuts them into groups
  // of one and two, and neither reaches the size needed.
  const auto three = users(R"({"ok":true})", R"({"ok":true})", R"({"ok":true})");
  EXPECT_EQ(ids(run(three, {.profile = std::make_shared<ByResource>()})), (std::vector<std::string>{"u1", "u2", "u3"}));
}

}  // namespace
}  // namespace tarnwhisk::consolidator
