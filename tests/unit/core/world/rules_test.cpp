/*
 * Checks how a map of rules rewrites the specs in an entity graph, and how a field bound to a
 * state machine behaves once a store draws records from it. The rule tests build a fresh graph
 * with the same helper, apply the rules to it in place, then read the changed specs back and
 * compare the returned rejections. The last test skips the rules, puts a machine straight into a
 * graph and works through a store: drawn records first, then writes that ask for a change of
 * state.
 */
#include "core/world/rules.h"

#include "core/world/generate.h"
#include "core/world/store.h"
#include "tests/unit/core/world/graphs.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

using testing::entity;
using testing::relation;
using testing::scalar;
using types::FieldType;

FieldRule semantic(FieldType type) { return FieldRule{FieldRule::Semantic{std::move(type)}}; }

// Goes through `innermost()`, so for a list field it yields the scalar of the items. `std::get`
// throws if a rule has turned the field into another form, and both names must exist in the graph.
// The reference points into the graph, which has to outlive it.
const Scalar& scalar_of(const EntityGraph& graph, std::string_view type, std::string_view field) {
  return std::get<Scalar>(graph.find(type)->field(field)->spec.innermost().form);
}

// Asks with `std::get_if`, so a field that is no scalar at all answers false where `scalar_of`
// would throw.
bool has_semantic(const EntityGraph& graph, std::string_view type, std::string_view field) {
  const auto* found = std::get_if<Scalar>(&graph.find(type)->field(field)->spec.innermost().form);
  return found && found->semantic.has_value();
}

// Each field stands for one case the rules treat differently: keys (`id` in both types), a list
// (`tags`), a string with a format (`born`), a relation (`team`) and a relation carried by a plain
// field (`boss` through `bossId`). Positions count too: a test below reaches `nick` as field 3 of
// type 0, so new fields go after it.
EntityGraph people() {
  EntityGraph graph;
  FieldDef tags{.spec = {ValueSpec::List{ValueSpec{Scalar{}}}}, .name = "tags"};
  graph.insert(entity(
      "User", {scalar("id"), scalar("email"), scalar("born", {ScalarKind::String{}}, "date-time"), scalar("nick"), tags,
               relation("team", {.target = "Team"}),
               relation("boss", {.target = "User", .carrier = {Carrier::KeyField{"bossId"}}}), scalar("bossId")}));
  graph.insert(entity("Team", {scalar("id", {ScalarKind::Integer{}}), scalar("name")}));
  return graph;
}

TEST(FieldRules, TypedRulesWinAndUnreachableRulesAreReported) {
  EntityGraph graph = people();
  RuleMap rules;
  // This rule and the next both fit the one `email` field. The rule that names the type decides,
  // which leaves `*.email` with nothing to act on, and it comes back as unmatched.
  rules.emplace(RuleKey::of_field("User.email"), semantic(FieldType::Email{}));
  rules.emplace(RuleKey::of_field("*.email"), semantic(FieldType::Url{}));
  // A name without a type stands for that field in every type. Both types have `id` as their key,
  // so this single rule is turned down twice, as `Team.id` and as `User.id`.
  rules.emplace(RuleKey::of_field("id"), semantic(FieldType::Uuid{}));
  rules.emplace(RuleKey::of_field("User.team"), semantic(FieldType::Name{}));
  rules.emplace(RuleKey::of_field("User.bossId"), semantic(FieldType::Name{}));
  rules.emplace(RuleKey::of_field(".nick"), semantic(FieldType::Name{}));
  // Differs from `User.email` only in case. Field names match exactly, so it reaches nothing.
  rules.emplace(RuleKey::of_field("User.Email"), semantic(FieldType::Name{}));
  rules.emplace(RuleKey::of_scalar("money"), semantic(FieldType::Name{}));

  const std::vector<RejectedRule> rejected = overrides::apply(graph, rules);
  EXPECT_TRUE(scalar_of(graph, "User", "email").semantic->is<FieldType::Email>());
  EXPECT_FALSE(has_semantic(graph, "User", "bossId"));
  // The comparison covers the order as well: rejections come sorted by the bytes of their names,
  // which puts `User.Email` before `User.bossId` and `money` after everything that starts with a
  // capital.
  const std::vector<RejectedRule> expected{
      {"*.email", kUnmatchedReason},    {".nick", kUnmatchedReason},      {"Team.id", kKeyFieldReason},
      {"User.Email", kUnmatchedReason}, {"User.bossId", kRelationReason}, {"User.id", kKeyFieldReason},
      {"User.team", kRelationReason},   {"money", kUnmatchedReason},
  };
  EXPECT_EQ(rejected, expected);
}

TEST(FieldRules, ScalarRulesPassOverKeysAndListsAndPreferFormats) {
  EntityGraph graph = people();
  RuleMap rules;
  rules.emplace(RuleKey::of_scalar("string"), semantic(FieldType::Name{}));
  rules.emplace(RuleKey::of_scalar("date-time"), semantic(FieldType::Timestamp{}));
  // A scalar rule that passes over keys, carriers and lists does so silently; only a rule that
  // names such a key or carrier is reported.
  EXPECT_TRUE(overrides::apply(graph, rules).empty());
  EXPECT_FALSE(has_semantic(graph, "User", "id"));
  EXPECT_FALSE(has_semantic(graph, "User", "tags"));
  EXPECT_FALSE(has_semantic(graph, "User", "bossId"));
  EXPECT_TRUE(scalar_of(graph, "User", "nick").semantic->is<FieldType::Name>());
  // `born` is a string with the format `date-time`, so both rules fit it, and the one for the
  // format wins over the one for the kind.
  EXPECT_TRUE(scalar_of(graph, "User", "born").semantic->is<FieldType::Timestamp>());
  EXPECT_TRUE(scalar_of(graph, "Team", "name").semantic->is<FieldType::Name>());

  EntityGraph spelled = people();
  rules.clear();
  // Both spellings live side by side in the map and both fit a plain string. The capitalized one
  // decides, whatever the order of insertion here.
  rules.emplace(RuleKey::of_scalar("string"), semantic(FieldType::Name{}));
  rules.emplace(RuleKey::of_scalar("String"), semantic(FieldType::Email{}));
  overrides::apply(spelled, rules);
  EXPECT_TRUE(scalar_of(spelled, "User", "nick").semantic->is<FieldType::Email>());
}

TEST(FieldRules, EachRuleShapesTheInnermostSpec) {
  EntityGraph graph = people();
  // Gives `nick` a pattern beforehand, to show that the range rule changes the kind and the bounds
  // but leaves other constraints standing.
  Scalar patterned;
  patterned.constraints.pattern = "[a-z]+";
  graph.types[0].fields[3].spec = ValueSpec{patterned};
  auto machine = std::make_shared<const Machine>(Machine{.states = {{.name = "open"}, {.name = "shut"}}});
  RuleMap rules;
  // Only a lower bound is set, so the maximum must stay empty and not become some default.
  rules.emplace(RuleKey::of_field("User.nick"), FieldRule{FieldRule::Range{.integer = true, .min = 3}});
  rules.emplace(RuleKey::of_field("User.tags"), FieldRule{FieldRule::OneOf{{"a", "b"}}});
  rules.emplace(RuleKey::of_field("User.email"), FieldRule{FieldRule::Lifecycle{machine}});
  rules.emplace(RuleKey::of_field("User.born"), FieldRule{FieldRule::Template{"{{ 1 }}"}});
  rules.emplace(RuleKey::of_field("Team.name"), FieldRule{FieldRule::Constant{json::Value(5)}});
  EXPECT_TRUE(overrides::apply(graph, rules).empty());

  const Scalar& nick = scalar_of(graph, "User", "nick");
  EXPECT_TRUE(nick.kind.is_integer());
  EXPECT_EQ(nick.constraints.minimum, 3.0);
  EXPECT_FALSE(nick.constraints.maximum);
  EXPECT_EQ(nick.constraints.pattern, "[a-z]+");
  EXPECT_FALSE(nick.semantic);
  const ValueSpec& tags = graph.find("User")->field("tags")->spec;
  // The list itself has to survive: the rule replaces what the items are, not the field.
  ASSERT_TRUE(std::holds_alternative<ValueSpec::List>(tags.form));
  EXPECT_EQ(std::get<ValueSpec::Enum>(tags.innermost().form).values, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(std::get<ValueSpec::Lifecycle>(graph.find("User")->field("email")->spec.form), machine);
  EXPECT_EQ(std::get<ValueSpec::Template>(graph.find("User")->field("born")->spec.form).text, "{{ 1 }}");
  EXPECT_EQ(std::get<FieldType::Constant>(scalar_of(graph, "Team", "name").semantic->kind).value, json::Value(5));
}

EntityGraph tickets(Machine machine) {
  EntityGraph graph;
  FieldDef status{.spec = {std::make_shared<const Machine>(std::move(machine))}, .name = "status", .required = true};
  graph.insert(entity("Ticket", {scalar("id", {ScalarKind::Integer{}}), status, scalar("closedBy")}));
  return graph;
}

TEST(FieldRules, LifecycleFieldsDrawStatesEmptyFieldsAndCheckMoves) {
  // With weights 1 and 3, about 30 of the 40 tickets should be closed. The test asks only for more
  // closed than open, and the fixed seed keeps the draw the same from run to run.
  Machine plain{.states = {{.name = "open", .weight = 1}, {.name = "closed", .weight = 3, .empty = {"closedBy"}}}};
  EntityStore store(std::make_shared<const EntityGraph>(tickets(plain)), {.count = 40, .seed = 3});
  std::map<std::string, int> seen;
  for (const EntityKey& key : store.keys("Ticket")) {
    const json::Object fields = store.get("Ticket", key)->fields;
    const std::string status(fields.at("status").as_string());
    ++seen[status];
    if (status == "closed") EXPECT_TRUE(fields.at("closedBy").is_null());
    if (status == "open") EXPECT_TRUE(fields.at("closedBy").is_string());
  }
  EXPECT_GT(seen["closed"], seen["open"]);
  EXPECT_EQ(seen["open"] + seen["closed"], 40);
  // What a caller gives is kept, even a field that its state leaves empty.
  const auto made =
      unwrap(store.apply("Ticket", {Mutation::Create{json::Object{{"status", "closed"}, {"closedBy", "me"}}}}));
  EXPECT_EQ(std::get<Written::Created>(made.form).record.fields.at("closedBy"), "me");

  const auto update = [&](EntityStore& target, const EntityKey& key, std::string_view state) {
    return target.apply("Ticket", {Mutation::Update{key, json::Object{{"status", state}}}});
  };
  // Without declared moves a lifecycle only goes forward.
  EntityKey closed;
  // The ticket created above is closed, so the loop is sure to find one; the last match is kept.
  for (const EntityKey& key : store.keys("Ticket")) {
    if (store.get("Ticket", key)->fields.at("status") == "closed") closed = key;
  }
  EXPECT_EQ(error_of(update(store, closed, "open")), "conflict: `status` cannot move from `closed` back to `open`");
  EXPECT_EQ(error_of(update(store, closed, "lost")), "conflict: `status` has no state `lost`");
  EXPECT_EQ(update(store, closed, "open").error().kind(), ErrorKind::Conflict);
  // Writing the state a record already has is accepted here. Once a machine declares edges, the
  // same write is refused, as the second store below shows.
  unwrap(update(store, closed, "closed"));

  Machine moves{.states = {{.name = "open", .edges = {{.event = "close", .target = "closed"}}},
                           {.name = "closed", .edges = {{.event = "reopen", .target = "open"}}}}};
  EntityStore declared(std::make_shared<const EntityGraph>(tickets(moves)), {.count = 10, .seed = 3});
  // The first record may have been drawn in either state. Working out the other one keeps the
  // checks independent of the draw, since the two edges allow both directions.
  const EntityKey key = declared.keys("Ticket").front();
  const std::string state(declared.get("Ticket", key)->fields.at("status").as_string());
  const std::string other = state == "open" ? "closed" : "open";
  EXPECT_EQ(error_of(update(declared, key, state)),
            fmt::format("conflict: `status` declares no move from `{}` to `{}`", state, state));
  unwrap(update(declared, key, other));
  EXPECT_EQ(declared.get("Ticket", key)->fields.at("status"), json::Value(other));
}

}  // namespace
}  // namespace tarnwhisk::core::world
