/*
 * Checks the values generated for record fields, which must depend only on the field and its
 * context: type, place, seed, ordinal and moment. The tests call the generator with a fixed seed
 * and varying ordinals, then compare results with exact values, ranges or patterns. They also
 * cover the edges: empty enums, machines without states or usable weights, times near the integer
 * limit, and templates that render themselves. The template renderer is shared state set through
 * one function, so the test that installs it also removes it.
 */
#include <set>

#include "core/world/generate.h"
#include "core/world/pattern.h"
#include "fake_data/datetime.h"
#include "fake_data/place.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world::values {
namespace {

using types::FieldType;

// Seed, place and moment stay fixed, so differences between records in these tests come from the
// ordinal. The first place also decides the country code expected further down.
ValueContext context_of(std::uint64_t ordinal, std::string_view type = "User") {
  return {
      .type = type, .place = &fake_data::place::places()[0], .seed = 42, .ordinal = ordinal, .moment = 1'700'000'000};
}

FieldDef scalar_field(std::string name, Scalar scalar, bool required = true, bool nullable = false) {
  return {.spec = {std::move(scalar)}, .name = std::move(name), .required = required, .nullable = nullable};
}

TEST(WorldGenerate, RecordsAreTheSameAtEveryRead) {
  const std::vector<FieldDef> fields = {
      scalar_field("age", {.constraints = {.minimum = 18, .maximum = 90}, .kind = {ScalarKind::Integer{}}}),
      scalar_field("email", {.semantic = FieldType(FieldType::Email{}), .kind = {ScalarKind::String{}}}),
      scalar_field("code", {.constraints = {.pattern = "^[A-Z]{3}-[0-9]{4}$"}, .kind = {ScalarKind::String{}}}),
      {.spec = {ValueSpec::Enum{{"active", "paused", "closed"}}}, .name = "status", .required = true},
      {.spec = {ValueSpec::List{Box<ValueSpec>(ValueSpec{Scalar{.kind = {ScalarKind::Id{}}}})}},
       .name = "tags",
       .required = true},
      {.spec = {Box<Relation>(Relation{.target = "Team"})}, .name = "team", .required = true},
  };
  std::vector<std::int64_t> ages;
  for (std::uint64_t ordinal = 0; ordinal < 20; ++ordinal) {
    const json::Object record = generate_fields(fields, "", context_of(ordinal));
    EXPECT_EQ(record, generate_fields(fields, "", context_of(ordinal)));
    // Relations aren't filled in by `generate_fields`, so `team` is missing even though it is
    // required.
    EXPECT_FALSE(record.contains("team"));
    EXPECT_TRUE(pattern::matches("^[A-Z]{3}-[0-9]{4}$", record.at("code").as_string()));
    EXPECT_NE(record.at("email").as_string().find('@'), std::string::npos);
    EXPECT_LE(record.at("tags").as_array().size(), 12u);
    ages.push_back(record.at("age").as_int64());
  }
  // Pins the actual ages of ordinals 0 to 2. Comparing two reads would miss a change that alters
  // both alike, while this line fails if the seed starts to yield other values.
  EXPECT_EQ((std::vector<std::int64_t>(ages.begin(), ages.begin() + 3)), (std::vector<std::int64_t>{21, 66, 35}));
}

TEST(WorldGenerate, OptionalFieldsAreSometimesAbsentOrNull) {
  // `note` may be left out but not null, and `nick` may be null but not left out, so each field
  // shows one kind of gap.
  const std::vector<FieldDef> fields = {
      scalar_field("note", {.kind = {ScalarKind::String{}}}, false, false),
      scalar_field("nick", {.kind = {ScalarKind::String{}}}, true, true),
  };
  int absent = 0, nulls = 0;
  constexpr int kRecords = 1000;
  for (std::uint64_t ordinal = 0; ordinal < kRecords; ++ordinal) {
    const json::Object record = generate_fields(fields, "", context_of(ordinal));
    absent += !record.contains("note");
    ASSERT_TRUE(record.contains("nick"));
    nulls += record.at("nick").is_null();
  }
  // Of 1000 records, more than 40 and fewer than 460 must lack the value. The wide bounds require
  // that gaps occur without fixing their rate.
  EXPECT_GT(absent, kRecords * 0.04);
  EXPECT_LT(absent, kRecords * 0.46);
  EXPECT_GT(nulls, kRecords * 0.04);
  EXPECT_LT(nulls, kRecords * 0.46);
}

TEST(WorldGenerate, SemanticRules) {
  // The ordinal defaults to 3, which gives the sequence below 10 + 3 * 5 = 25.
  const auto value = [](FieldType semantic, std::uint64_t ordinal = 3) {
    return generate(ValueSpec{Scalar{.semantic = std::move(semantic), .kind = {ScalarKind::String{}}}}, "f",
                    context_of(ordinal));
  };
  EXPECT_EQ(value(FieldType::Sequence{.start = 10, .step = 5}), json::Value(25));
  EXPECT_EQ(value(FieldType::Constant{json::Value("x")}), json::Value("x"));
  EXPECT_EQ(value(FieldType::CountryCode{}), json::Value("US"));
  const json::Value flag = value(FieldType::Boolean{types::BooleanSpelling::YesNo});
  EXPECT_TRUE(flag == json::Value("yes") || flag == json::Value("no"));
  for (std::uint64_t ordinal = 0; ordinal < 30; ++ordinal) {
    const std::int64_t n = value(FieldType::Integer{}, ordinal).as_int64();
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 1000);
  }
  // An enum without choices yields null instead of picking from an empty list.
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Enum{}}, "e", context_of(0)), json::Value(nullptr));
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Enum{{"only"}}}, "e", context_of(0)), json::Value("only"));
}

TEST(WorldGenerate, LifecycleStatesFollowTheirWeights) {
  const auto lifecycle = [](std::vector<double> weights) {
    Machine machine;
    for (const double weight : weights) {
      // Names each state after its index before it is added, so three weights give s0, s1 and s2.
      machine.states.push_back({.name = fmt::format("s{}", machine.states.size()), .weight = weight});
    }
    return ValueSpec{std::make_shared<const Machine>(std::move(machine))};
  };
  std::set<std::string> seen;
  for (std::uint64_t ordinal = 0; ordinal < 40; ++ordinal) {
    // Only s1 has a positive weight, so zero and negative weights are never drawn. If no weight is
    // positive, as on the next line, the first state is used.
    EXPECT_EQ(generate(lifecycle({0, 2, -1}), "status", context_of(ordinal)), json::Value("s1"));
    EXPECT_EQ(generate(lifecycle({0, 0}), "status", context_of(ordinal)), json::Value("s0"));
    seen.insert(std::string(generate(lifecycle({1, 1, 1}), "status", context_of(ordinal)).as_string()));
  }
  // Equal weights must reach all three states within 40 ordinals.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(generate(lifecycle({}), "status", context_of(0)), json::Value(nullptr));
}

TEST(WorldGenerate, LaterLifecycleStagesLieAfterArrival) {
  const std::int64_t base = 1'600'000'000;
  const std::int64_t now = fake_data::datetime::anchor().seconds;
  // A creation time is the base itself whatever the second argument, and a later stage with an
  // argument of 0 adds nothing.
  EXPECT_EQ(moment(base, 12345, "createdAt", now), base);
  EXPECT_EQ(moment(base, 0, "updatedAt", now), base);
  // The largest possible argument must still land after the base and at most 120 days later, which
  // is 10,368,000 seconds.
  const std::int64_t closed = moment(base, ~0ull, "order.closedAt", now);
  EXPECT_GT(closed, base);
  EXPECT_LE(closed, base + 2 * 60 * 86400);
  // Ten seconds below the largest integer, adding a delay could overflow, so the result must fall
  // back to `now`.
  EXPECT_EQ(moment(std::numeric_limits<std::int64_t>::max() - 10, 7, "x", now), now);
  // No stage lies after the world's present, whatever the process's.
  EXPECT_EQ(moment(base, ~0ull, "order.closedAt", base + 60), base + 60);
}

// A renderer that reads a record whose field renders the same template again.
std::optional<std::string> nested_render(std::string_view text) {
  if (text == "self") {
    // Renders `self` while `self` is already being rendered. The inner call must come back null
    // rather than recurse without end, and only then does the outer one return its text.
    const json::Value inner = generate(ValueSpec{ValueSpec::Template{"self"}}, "loop", context_of(0));
    return inner.is_null() ? std::optional<std::string>("[1, 2]") : std::nullopt;
  }
  if (text == "words") return "plain words";
  return std::nullopt;
}

TEST(WorldGenerate, TemplatesRenderOnceAtATime) {
  set_template_renderer(&nested_render);
  // Rendered text that parses as JSON becomes that value, here an array. Other text stays a
  // string, and a renderer that returns nothing gives null.
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Template{"self"}}, "t", context_of(0)), unwrap(json::parse("[1, 2]")));
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Template{"words"}}, "t", context_of(0)), json::Value("plain words"));
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Template{"fails"}}, "t", context_of(0)), json::Value(nullptr));
  // The renderer outlives this test unless it is cleared. With none installed, a template yields
  // null.
  set_template_renderer(nullptr);
  EXPECT_EQ(generate(ValueSpec{ValueSpec::Template{"words"}}, "t", context_of(0)), json::Value(nullptr));
}

}  // namespace
}  // namespace tarnwhisk::core::world::values
