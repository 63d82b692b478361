/*
 * Checks rendering as a whole: output and error texts, the cache of compiled templates, the
 * limits, the variables made from a request, and seeded random numbers. Most tests use the shared
 * entry points; those whose functions render again build a TemplateEngine of their own. The shared
 * cache belongs to the thread and outlives a single render, so tests that choose a hash by hand
 * must each choose a different one. The seed is shared state too, which the Seeded fixture sets
 * before each of its tests and clears afterwards.
 */
#include "template/engine.h"

#include <thread>
#include <tuple>

#include "fake_data/rng.h"
#include "template/get_random.h"
#include "template/prototype.h"
#include "template/render_context.h"
#include "template/template_hash.h"
#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

const types::RequestContext kNoRequest;

// Values are neither escaped for HTML nor unescaped. A `}}` without an opening `{{` is plain text,
// and the final newline is kept.
TEST(Render, PrintsValuesAsTheyAre) {
  types::RequestContext request;
  request.query = {{"q", "<b>&amp;'\"</b>"}};
  EXPECT_EQ(render("{{ query.q }}", request), "<b>&amp;'\"</b>");
  EXPECT_EQ(render(""), "");
  EXPECT_EQ(render("a }} b {{ 1 + 1 }}\n"), "a }} b 2\n");
}

TEST(Render, ReportsFailuresAsTemplateErrors) {
  const auto failed = render_template_with_id("{{ nobody }}", kNoRequest);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Template);
  EXPECT_THAT(failed.error().display(), StartsWith("template error: Template render Error\n"));
  // Columns count from 1, so `nobody`, after the three characters `{{ `, is at column 4.
  EXPECT_THAT(failed.error().display(), HasSubstr("Variable `nobody` is not defined at line 1 column 4"));

  // Each text is rendered twice to show that a repeated failure reads the same as the first one.
  for (const std::string_view text : {"{% extends \"base\" %}", "{% include \"x\" %}", "{{ 1 | nope }}", "{{ x"}) {
    const auto again = render_template_with_id(text, kNoRequest);
    ASSERT_FALSE(again) << text;
    EXPECT_EQ(again.error().display(), render_template_with_id(text, kNoRequest).error().display()) << text;
  }
}

// Only the hash identifies a cached template: a second text under the same hash renders as the first until the first
// is evicted, after 256 other templates.
TEST(Render, CachesTheLast256TemplatesByHash) {
  constexpr std::uint64_t kShared = 0x5eed;
  EXPECT_EQ(*render_template_with_hash("first", kShared, kNoRequest), "first");
  EXPECT_EQ(*render_template_with_hash("second", kShared, kNoRequest), "first");
  // These 255 and the shared entry make 256, so it still fits. Entries left by earlier tests are
  // older and go first.
  for (int other = 0; other < 255; ++other) {
    EXPECT_EQ(*render_template_with_id(fmt::format("other {}", other), kNoRequest), fmt::format("other {}", other));
  }
  EXPECT_EQ(*render_template_with_hash("second", kShared, kNoRequest), "first");
  // The look-up above made it the most recent; 256 more push it out.
  for (int other = 0; other < 256; ++other) unwrap(render_template_with_id(fmt::format("more {}", other), kNoRequest));
  EXPECT_EQ(*render_template_with_hash("second", kShared, kNoRequest), "second");
}

TEST(Render, KeepsNoTemplateThatFailedToCompile) {
  // Were the failure kept under this hash, the good text on the second call would never be
  // compiled.
  constexpr std::uint64_t kHash = 0xbad;
  EXPECT_FALSE(render_template_with_hash("{{ oops", kHash, kNoRequest));
  EXPECT_EQ(*render_template_with_hash("fine", kHash, kNoRequest), "fine");
}

TEST(Render, SharesTheCacheEntryOfBothEntryPoints) {
  const std::string_view text = "{{ 6 * 7 }}";
  EXPECT_EQ(*render_template_with_id(text, kNoRequest), "42");
  // render_template_with_id files its template under template_hash(text), so the same hash finds
  // the compiled entry, and the text passed along with it is not used.
  EXPECT_EQ(*render_template_with_hash("not looked at", template_hash(text), kNoRequest), "42");
}

TEST(Render, GivesEachThreadItsOwnCache) {
  constexpr std::uint64_t kHash = 0x7777;
  EXPECT_EQ(*render_template_with_hash("main", kHash, kNoRequest), "main");
  std::string elsewhere;
  // If the cache were shared, the worker would render `main`. The join has to come before
  // `elsewhere` is read.
  std::thread([&] { elsewhere = *render_template_with_hash("worker", kHash, kNoRequest); }).join();
  EXPECT_EQ(elsewhere, "worker");
}

// Requests feed templates, so a render is bounded however large the numbers it is given.
TEST(Render, StopsAtTheLimits) {
  types::RequestContext request;
  request.query = {{"limit", "1000000000"}};
  // The loop body is empty, so it is not the size of the output that ends this render.
  EXPECT_THAT(message_of("{% for i in range(end=query.limit | int) %}{% endfor %}", request),
              StartsWith("Limit exceeded: "));
}

// A function of the test's own that renders, as the entity functions render templated world fields.
TEST(Render, RefusesATemplateThatRendersItselfAndOutputThatIsNotText) {
  jinja::Environment environment = jinja::Environment::standard();
  // The function must be registered before the environment is moved into the engine, so the engine
  // does not exist yet. The lambda captures the pointer by reference and sees the address assigned
  // further down, which must happen before the first render.
  TemplateEngine* engine = nullptr;
  environment.add_function("again", [&engine](const jinja::Arguments&) -> jinja::Outcome<jinja::Value> {
    // Same text and hash as the outer render below, so the engine meets a template that is still
    // being rendered. Without the check this would recurse without end.
    auto inner = engine->render_with_hash("{{ again() }}", 1, {});
    if (!inner) return std::unexpected(jinja::Error::plain(inner.error().text()));
    return jinja::Value(*inner);
  });
  environment.add_function("bytes", [](const jinja::Arguments&) -> jinja::Outcome<jinja::Value> {
    // The bytes `ok` take offsets 0 and 1; 0xff, which never occurs in UTF-8, is at offset 2, the
    // one the message names.
    return jinja::Value(std::string_view("ok\xff"));
  });
  TemplateEngine own(std::make_shared<const jinja::Environment>(std::move(environment)));
  engine = &own;
  const auto looped = own.render_with_hash("{{ again() }}", 1, {});
  EXPECT_THAT(error_of(looped), HasSubstr("Limit exceeded: a template that is being rendered renders itself"));
  const auto binary = own.render_with_hash("{{ bytes() }}", 2, {});
  EXPECT_THAT(error_of(binary), HasSubstr("Message: Invalid output: the rendered text is not UTF-8 from byte 2"));
}

TEST(Validate, ChecksCompilingOnly) {
  EXPECT_TRUE(validate_template(""));
  // An undefined variable and a range whose start lies above its end are faults of rendering, so
  // both pass. An unknown function name is already found when compiling, as the misspelt one below
  // shows.
  EXPECT_TRUE(validate_template("{{ never_defined.field }} {{ get_random(start=5, end=1) }}"));
  const auto unclosed = validate_template("line one\n{{ value");
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().kind, "parse");
  EXPECT_EQ(unclosed.error().line, 2U);
  const auto unknown = validate_template("{{ fake_emial() }}");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, "function");
  EXPECT_FALSE(validate_template("{% import \"macros\" as m %}"));
}

TEST(Prototype, RegistersTheSystemsNamesButNoEnvironmentReader) {
  const jinja::Environment& table = *prototype();
  for (const std::string_view name :
       {"get_random", "now", "range", "throw", "store_get", "store_set", "store_incr", "store_decr", "store_has",
        "store_del", "store_clear", "store_keys", "store_set_nx", "store_get_or_set", "store_ttl", "graphql_error",
        "graphql_field_error", "graphql_type", "graphql_schema"}) {
    EXPECT_NE(table.function(name), nullptr) << name;
  }
  for (const std::string_view name :
       {"base64_encode", "base64_decode", "base64_encode_urlsafe", "base64_decode_urlsafe", "json_decode", "urldecode",
        "random_choice", "json_encode", "date", "str", "string"}) {
    EXPECT_NE(table.filter(name), nullptr) << name;
  }
  EXPECT_EQ(table.function("get_env"), nullptr);
  // Both calls give the same object, so the table is shared and not built anew for each caller.
  EXPECT_EQ(&table, prototype().get());
}

// The variables of a request: each one present only when the request has it.
TEST(Context, HoldsWhatTheRequestHas) {
  // Prints `name=json;` for each variable that is defined and nothing for the others, which tells
  // a missing variable from an empty one.
  constexpr std::string_view kProbe =
      "{% for name, value in [['method', method], ['uri', uri], ['path', path], ['captures', captures], "
      "['query', query], ['headers', headers], ['body', body], ['body_json', body_json], ['vars', vars]] %}"
      "{% if value is defined %}{{ name }}={{ value | json_encode }};{% endif %}{% endfor %}";
  struct Case {
    std::string_view name;
    types::RequestContext request;
    std::string_view expected;
  };
  types::RequestContext full;
  full.method = "POST";
  full.uri = "/users/7?x=1";
  full.path = "/users/7";
  full.query = {{"x", "1"}};
  full.captures = {{"id", "7"}};
  full.headers = {{"accept", "*/*"}};
  full.body = R"({"n": 2.0})";
  full.body_json = R"({"n": 2.0})"_json;
  full.vars = json::Object{{"env", "test"}};
  // A body that is present but empty must show as `body=""`, unlike a request without a body.
  types::RequestContext empty_body;
  empty_body.body = "";
  const Case cases[] = {
      {"nothing", {}, ""},
      {"an empty body", empty_body, R"(body="";)"},
      {"everything", full,
       R"(method="POST";uri="/users/7?x=1";path="/users/7";captures={"id":"7"};query={"x":"1"};)"
       R"(headers={"accept":"*/*"};body="{\"n\": 2.0}";body_json={"n":2.0};vars={"env":"test"};)"},
  };
  for (const Case& test : cases) EXPECT_EQ(render(kProbe, test.request), test.expected) << test.name;
}

TEST(Context, ShowsRepeatedPathParametersUnderTheirOwnName) {
  types::RequestContext request;
  // `__rpsegments` loses its `__rp` prefix and becomes `segments`. A bare `__rp` would be left
  // with an empty name, so it stays as it is, and so do names without the prefix. The order is
  // kept.
  request.captures = {{"__rpsegments", "a/b"}, {"__rp", "bare"}, {"__wc0", "rest"}, {"id", "7"}};
  EXPECT_EQ(render("{{ captures | json_encode }}", request),
            R"({"__rp":"bare","segments":"a/b","__wc0":"rest","id":"7"})");
}

// Sets the seed to 42 and restarts the streams before each test, so that the sequence of render
// seeds does not depend on the tests that ran earlier. The destructor removes the seed again.
class Seeded : public testing::Test {
 protected:
  Seeded() {
    fake_data::set_seed(42);
    fake_data::reset_streams();
  }
  ~Seeded() override { fake_data::set_seed(std::nullopt); }

  // What `get_random` draws without a seed of its own, from a render's stream.
  static std::vector<std::int64_t> draws_of(std::uint64_t render_seed, int count) {
    const auto scope = fake_data::SeedScope::install(render_seed);
    std::vector<std::int64_t> draws;
    // The bounds have to match `start=0, end=1000` in the templates, or the same stream would give
    // other numbers.
    for (int draw = 0; draw < count; ++draw)
      draws.push_back(fake_data::TarnRng().random_range_64<std::int64_t>(0, 1000));
    return draws;
  }
};

constexpr std::string_view kTwoDraws = "{{ get_random(start=0, end=1000) }},{{ get_random(start=0, end=1000) }}";
// The seeds that the first and second render get after a restart under seed 42. They hold for that
// seed only.
constexpr std::uint64_t kFirstRenderSeed = 0xe663713faad2d5b6;
constexpr std::uint64_t kSecondRenderSeed = 0x63c671ddf1bca1dc;

TEST_F(Seeded, GivesEachRenderTheNextSeed) {
  const auto first = draws_of(kFirstRenderSeed, 2);
  const auto second = draws_of(kSecondRenderSeed, 2);
  EXPECT_EQ(render(kTwoDraws), fmt::format("{},{}", first[0], first[1]));
  EXPECT_EQ(render(kTwoDraws), fmt::format("{},{}", second[0], second[1]));
  // The restart takes the sequence back to its beginning, so the third render repeats the first.
  fake_data::reset_streams();
  EXPECT_EQ(render(kTwoDraws), fmt::format("{},{}", first[0], first[1]));
}

TEST_F(Seeded, CountsAndUndoesAFailedRender) {
  const auto outer = fake_data::SeedScope::install(1234);
  // The first number of a fresh stream 1234. The inner scope ends with the lambda, so the outer
  // one is in force again and has drawn nothing yet.
  const std::uint64_t expected = [] {
    const auto same = fake_data::SeedScope::install(1234);
    return fake_data::TarnRng().next_u64();
  }();
  // The failed render draws a number before it meets the missing variable. That draw must not move
  // the outer stream, yet the render still uses up a seed: the next one gets the second.
  EXPECT_THAT(render("{{ get_random(start=0, end=9) }}{{ missing }}"), HasSubstr("Variable `missing`"));
  EXPECT_EQ(fake_data::TarnRng().next_u64(), expected);
  EXPECT_EQ(render(kTwoDraws),
            fmt::format("{},{}", draws_of(kSecondRenderSeed, 2)[0], draws_of(kSecondRenderSeed, 2)[1]));
}

// A function that renders again while its own render runs, as the entity functions do for templated world fields,
// and that pushes every other template out of the engine meanwhile.
TEST_F(Seeded, RendersInsideARender) {
  jinja::Environment environment = jinja::Environment::standard();
  TemplateEngine* engine = nullptr;
  environment.add_function("inner", [&engine](const jinja::Arguments&) -> jinja::Outcome<jinja::Value> {
    // 300 templates are more than the cache of 256 holds, so the outer template is evicted while
    // it runs and has to stay usable for its last draw.
    for (int other = 0; other < 300; ++other) {
      const std::string text = fmt::format("evict {}", other);
      std::ignore = engine->render_with_hash(text, template_hash(text), {});
    }
    // This goes through the shared entry point, which takes the next seed for the render. The 300
    // renders on the test's own engine took none, so this one gets the second.
    auto inner = render_template_with_id("{{ get_random(start=0, end=1000) }}", {});
    if (!inner) return std::unexpected(jinja::Error::plain(inner.error().display()));
    return jinja::Value(*inner);
  });
  add_get_random(environment);
  TemplateEngine own(std::make_shared<const jinja::Environment>(std::move(environment)));
  engine = &own;

  // Calling the engine directly takes no seed, so the test opens the scope of the first render by
  // hand.
  const auto outer = seed_scope();
  const std::string text = "{{ get_random(start=0, end=1000) }},{{ inner() }},{{ get_random(start=0, end=1000) }}";
  const auto rendered = own.render_with_hash(text, template_hash(text), {});
  const auto first = draws_of(kFirstRenderSeed, 2);
  // The outer stream continues with its second number after the inner render, as if nothing had
  // been drawn in between.
  EXPECT_EQ(rendered, fmt::format("{},{},{}", first[0], draws_of(kSecondRenderSeed, 1)[0], first[1]));
}

TEST(Unseeded, LeavesTheRenderCounterAlone) {
  fake_data::set_seed(std::nullopt);
  // Renders without a seed must not advance the `<anonymous>` counter, so the first number asked
  // for once a seed is installed is still 0.
  for (int render_number = 0; render_number < 3; ++render_number) (void)render(kTwoDraws);
  fake_data::install_seed(7);
  EXPECT_EQ(fake_data::next_ordinal("<anonymous>"), 0U);
  fake_data::set_seed(std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::templates
