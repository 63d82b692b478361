/*
 * Checks how the `world` and `machines` blocks of a collection become field rules and world
 * settings. YAML text goes through the record reader into a `MockCollectionConfig`, then
 * `field_rules` builds a map from key to rule, while `resolve_rule` is also called directly for a
 * single override. Many expectations pin the full error text, so a change of wording in the config
 * code shows up here. The tests share no state; `rules_of` and `generator_error` carry the common
 * steps.
 */
#include "config/world_rules.h"

#include <string_view>

#include "config/collection_config.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using core::world::FieldRule;
using core::world::RuleKey;
using types::FieldType;

// A collection without a `world` block is read as an empty `WorldConfig`, and one without
// `machines` passes a null pointer, so both absences can be tested. The machines pointer aims into
// the local `collection`, which dies on return. The rules handed back must therefore not borrow
// from it: a later test reads a machine's states through them.
Result<core::world::RuleMap> rules_of(std::string_view yaml) {
  const auto collection = unwrap(record::read_yaml<MockCollectionConfig>(yaml));
  return field_rules(collection.world.value_or(WorldConfig{}), collection.machines ? &*collection.machines : nullptr);
}

// The path `User.x` is fixed because it is quoted back in the message; the expected texts below
// depend on it.
std::string generator_error(std::string_view name) {
  return error_of(resolve_rule("User.x", FieldOverride{std::string(name)}));
}

TEST(WorldRules, GeneratorNamesFoldCaseDashesAndBlanks) {
  // Compares the index of the variant alternative, which tells which semantic type was chosen
  // without needing a getter per type.
  const auto semantic_index = [](std::string_view name) {
    const FieldRule rule = unwrap(resolve_rule("t", FieldOverride{std::string(name)}));
    return std::get<FieldRule::Semantic>(rule.form).type.index();
  };
  EXPECT_EQ(semantic_index("Image URL"), FieldType(FieldType::ImageUrl{}).index());
  EXPECT_EQ(semantic_index("image-url"), FieldType(FieldType::ImageUrl{}).index());
  EXPECT_EQ(semantic_index("IMAGE_URL"), FieldType(FieldType::ImageUrl{}).index());
  EXPECT_EQ(semantic_index("Date Time"), FieldType(FieldType::Timestamp{}).index());
  EXPECT_EQ(semantic_index("guid"), FieldType(FieldType::Uuid{}).index());
  // Not every known name gives a `Semantic` rule: `token-word` folds like the others but lands in
  // the `Shape` alternative, so `std::get` with the wrong type would throw here.
  const FieldRule word = unwrap(resolve_rule("t", FieldOverride{std::string("token-word")}));
  EXPECT_EQ(std::get<FieldRule::Shape>(word.form).shape, core::world::TextShape::Token);
  // Text holding `{{ }}` is taken as a template and kept character for character, with no folding
  // and no generator lookup.
  const FieldRule templated = unwrap(resolve_rule("t", FieldOverride{std::string("x {{ fake_name() }}")}));
  EXPECT_EQ(std::get<FieldRule::Template>(templated.form).text, "x {{ fake_name() }}");

  // Folding turns a blank into a separator and does not delete it, so `e mail` is not `email`. It
  // is one edit away, which is enough for a suggestion.
  EXPECT_EQ(generator_error("e mail"),
            "`world.fields` for `User.x`: no generator called `e mail` — did you mean `email`?");
  // A leading blank is not trimmed; it makes the name unknown like any other stray character.
  EXPECT_EQ(generator_error(" email"),
            "`world.fields` for `User.x`: no generator called ` email` — did you mean `email`?");
  EXPECT_EQ(generator_error("name"), "`world.fields` for `User.x`: no generator called `name` — did you mean `date`?");
  EXPECT_EQ(generator_error("city"), "`world.fields` for `User.x`: no generator called `city` — did you mean `ip`?");
  // The suggestion compares the name as written, capitals included. `E-MAIL` is too far from
  // `email` in that form, so the message falls back to the full list, whose order is pinned here
  // too.
  EXPECT_EQ(generator_error("E-MAIL"),
            "`world.fields` for `User.x`: no generator called `E-MAIL`. Known: uuid, email, username, person_name, "
            "headline, paragraph, url, image_url, ip, phone, filename, mime_type, token, etag, numeric_id, "
            "api_endpoint, timestamp, date, boolean, word, slug");
  // Single braces do not make a template, so this goes through the generator lookup and fails
  // there.
  EXPECT_THAT(generator_error("{single}"), ::testing::HasSubstr("Known:"));
}

TEST(WorldRules, ReadsFieldsScalarsAndStatesInThatOrder) {
  const core::world::RuleMap rules = unwrap(rules_of(R"(
world:
  fields:
    "*.status": email
    Order.address.city: {one_of: [Oslo, Rome]}
    .note: {int: {min: 3}}
    Order.total: {float: {max: 9.5}}
  scalars:
    date-time: {pattern: "[0-9]+"}
  states:
    status: order
    Ticket.state: [{name: open}, {name: shut}]
machines:
  order:
    states: [{name: new}, {name: paid}]
mocks: []
)"));
  // The YAML has four fields, one scalar and two states, seven entries in all. `*.status` and the
  // state `status` share one key, which leaves six.
  ASSERT_EQ(rules.size(), 6u);
  // `status` was first set to `email` under `fields`. States are applied after fields, so the
  // lifecycle replaces it; reversing that order would leave the generator in place.
  EXPECT_TRUE(std::holds_alternative<FieldRule::Lifecycle>(rules.at(RuleKey::of_field("status")).form));
  EXPECT_EQ(std::get<FieldRule::Lifecycle>(rules.at(RuleKey{RuleKey::AnyType{"status"}}).form).machine->states[1].name,
            "paid");
  EXPECT_EQ(std::get<FieldRule::OneOf>(rules.at(RuleKey{RuleKey::TypeField{"Order", "address.city"}}).form).values,
            (std::vector<std::string>{"Oslo", "Rome"}));
  // A leading dot gives a `TypeField` with an empty type name. That is a different key from
  // `AnyType`, which `*.status` and plain `status` produce.
  const auto& range = std::get<FieldRule::Range>(rules.at(RuleKey{RuleKey::TypeField{"", "note"}}).form);
  EXPECT_TRUE(range.integer);
  EXPECT_EQ(range.min, 3.0);
  EXPECT_FALSE(std::get<FieldRule::Range>(rules.at(RuleKey::of_field("Order.total")).form).integer);
  EXPECT_EQ(std::get<FieldRule::Pattern>(rules.at(RuleKey::of_scalar("date-time")).form).pattern, "[0-9]+");
  // A state may list its states inline, so `Ticket.state` needs no entry under `machines`.
  EXPECT_TRUE(std::holds_alternative<FieldRule::Lifecycle>(rules.at(RuleKey::of_field("Ticket.state")).form));
  EXPECT_TRUE(unwrap(rules_of("mocks: []")).empty());
}

TEST(WorldRules, RefusesMachinesItCannotUse) {
  // The name is refused even though no state refers to the machine, so the check covers
  // declarations and not just uses.
  EXPECT_EQ(error_of(rules_of("machines: {'a#b': {states: [{name: x}, {name: y}]}}\nmocks: []")),
            "machine `a#b` cannot have `#` in its name: an instance is addressed as `machine#key`");
  // The same message is expected whether the `machines` block is absent or merely lacks `flow`;
  // the null pointer and the failed lookup must end alike.
  const std::string missing = "`Order.status` names the machine `flow`, and no `machines:` block declares one";
  EXPECT_EQ(error_of(rules_of("world: {states: {Order.status: flow}}\nmocks: []")), missing);
  EXPECT_EQ(error_of(rules_of("world: {states: {Order.status: flow}}\nmachines: {other: {states: [{name: x}, {name: "
                              "y}]}}\nmocks: []")),
            missing);
  EXPECT_EQ(error_of(rules_of("world: {states: {Order.status: [{name: only}]}}\nmocks: []")),
            "`Order.status` is a lifecycle, so it needs at least two states");
  // Scalars share the resolver with fields, hence `world.fields` in the text. The first 34
  // characters end at `no gen`, which leaves the suggestion or list that follows unpinned.
  EXPECT_EQ(error_of(rules_of("world: {scalars: {money: dollars}}\nmocks: []")).substr(0, 34),
            "`world.fields` for `money`: no gen");
}

TEST(WorldRules, SettingsResolveTheWorldFileAgainstTheCollection) {
  const auto collection = unwrap(record::read_yaml<MockCollectionConfig>(R"(
world: {seed: 4, count: 7, scale: 2.0, counts: {User: 3}, viewer: User, persistence: state/w.json,
        cascade_delete: false}
mocks: []
)"));
  const core::world::WorldSettings settings = world_settings(*collection.world, {}, "/srv/mocks");
  EXPECT_EQ(settings.seed, 4u);
  EXPECT_EQ(settings.count, 7u);
  EXPECT_EQ(settings.scale, 2.0);
  EXPECT_EQ(settings.counts, (std::map<std::string, std::uint64_t>{{"User", 3}}));
  EXPECT_EQ(settings.viewer, "User");
  // The relative path is joined to the directory given as the last argument: `/srv/mocks` and
  // `state/w.json` give `/srv/mocks/state/w.json`.
  EXPECT_EQ(settings.persistence, std::filesystem::path("/srv/mocks/state/w.json"));
  EXPECT_EQ(settings.cascade_delete, false);
  // With no persistence configured the setting stays empty; the base directory alone must not turn
  // into a path.
  EXPECT_FALSE(world_settings(WorldConfig{}, {}, "/srv").persistence);
}

}  // namespace
}  // namespace tarnwhisk::config
