// The world, machine and serve records: their one-ofs, defaults and the messages that reach users.

#include <string>
#include <string_view>

#include "config/machine_config.h"
#include "config/serve_config.h"
#include "config/world_config.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Gives each section a key of its own in one document, so that the error paths and positions below
// are those of a section inside a larger file. Each field is optional, so a test writes only the
// sections it needs.
struct Holder {
  std::optional<WorldConfig> world;
  std::optional<MachineMap> machines;
  std::optional<ServeConfig> serve;
  std::optional<WhenConfig> when;
  std::optional<FireConfig> fire;
};

}  // namespace
}  // namespace tarnwhisk::config

namespace tarnwhisk::record {
// The specialization has to be in the namespace of the primary template, hence the break in the
// unnamed namespace. It must come before the first read of a `Holder`.
template <>
struct Describe<config::Holder> {
  static constexpr std::string_view name = "Holder";
  static constexpr auto fields = std::tuple{
      field("world", &config::Holder::world), field("machines", &config::Holder::machines),
      field("serve", &config::Holder::serve), field("when", &config::Holder::when),
      field("fire", &config::Holder::fire),
  };
};
}  // namespace tarnwhisk::record

namespace tarnwhisk::config {
namespace {

// `read` is for texts that must succeed, `error` for those that must fail; both use the same YAML
// reader.
Holder read(std::string_view text) { return unwrap(record::read_yaml<Holder>(text)); }
std::string error(std::string_view text) { return error_of(record::read_yaml<Holder>(text)); }

TEST(WorldConfig, ReadsOverridesAndStates) {
  const WorldConfig world = *read(R"(
world:
  schemas: [1, api.yaml]
  seed: 18446744073709551615
  scale: 2
  fields:
    User.age: {int: {min: 18, max: 65}}
    User.score: {0: [18, 65]}
    User.name: "{{ fake.name }}"
    User.tier: {one_of: [gold, silver]}
    User.meta: {constant: {b: 1, a: .nan}}
  states:
    Order.status: [{name: pending}, [shipped, 3]]
    User.phase: lifecycle
)")
                                 .world;
  EXPECT_EQ(world.schemas, (std::vector<std::string>{"1", "api.yaml"}));
  // The largest unsigned 64-bit value, which a reader that went through a signed integer or a
  // double would not keep.
  EXPECT_EQ(world.seed, 18446744073709551615u);
  EXPECT_EQ(world.scale, 2.0);
  const auto& fields = *world.fields;
  // `NumberRange` occurs twice in the variant, so its type alone cannot select an alternative; the
  // index says that this is the `int` rule and not the other range.
  const FieldRule range{std::variant<NumberRange, NumberRange, std::vector<std::string>, json::Value, std::string>(
      std::in_place_index<FieldRule::Int>, NumberRange{18.0, 65.0})};
  EXPECT_EQ(fields.at("User.age"), FieldOverride{range});
  // Written as `{0: [18, 65]}`: key 0 names the first rule, `int`, and the array fills min and max
  // by position. The result equals the spelled-out form.
  EXPECT_EQ(fields.at("User.score"), FieldOverride{range});
  EXPECT_EQ(fields.at("User.name"), FieldOverride{"{{ fake.name }}"});
  // Index 3 is the constant, the one alternative that holds any JSON value.
  EXPECT_EQ(json::Value(std::get<FieldRule>(fields.at("User.meta").form).form.index()), json::Value(3));
  // JSON has no NaN, so `.nan` comes out as null.
  EXPECT_EQ(record::to_value(fields.at("User.meta")), R"({"constant": {"b": 1, "a": null}})"_json);
  const auto& states = std::get<std::vector<StateConfig>>(world.states->at("Order.status").form);
  // A state in a list may be an array, here name and then weight.
  EXPECT_EQ(states.at(1).name, "shipped");
  EXPECT_EQ(states.at(1).weight, 3.0);
  EXPECT_EQ(world.states->at("User.phase"), StatesConfig{"lifecycle"});
}

TEST(WorldConfig, FailuresTakeTheOneOfTextAtTheEnclosingMap) {
  // Each payload misses all forms for its own reason: an unknown rule, no rule, two rules, text
  // for a number, too many elements, or an index past the last rule. A bare 7 is not taken as
  // template text either. All give the same message, placed at the start of the `fields` map, so
  // the override's key does not appear in the path.
  for (const std::string_view payload : {"{int: ~}", "{int: {min: '1'}}", "{range: {}}", "{}", "{int: {}, float: {}}",
                                         "7", "{int: [1, 2, 3]}", "{5: {}}"}) {
    EXPECT_EQ(error(fmt::format("world:\n  fields:\n    a.b: {}\n", payload)),
              "world.fields: data did not match any variant of untagged enum FieldOverride at line 3 column 5")
        << payload;
  }
  // Plain names are not states here; each entry must be a map or an array.
  EXPECT_EQ(error("world:\n  states:\n    a.b: [pending, shipped]\n"),
            "world.states: data did not match any variant of untagged enum StatesConfig at line 3 column 5");
  // Nothing after the colon is no value for a boolean. The column, 11, is the one just after the
  // colon, where the value would be.
  EXPECT_EQ(error("world:\n  lenient:\n"),
            "world.lenient: invalid type: unit value, expected a boolean at line 2 column 11");
  EXPECT_EQ(error("world:\n  count: -1\n"),
            "world.count: invalid type: integer `-1`, expected usize at line 2 column 10");
  EXPECT_EQ(error("world: [1]\n"), "world: invalid type: sequence, expected struct WorldConfig at line 1 column 8");
}

TEST(MachineConfig, ReadsSortedMachinesAndEdgeForms) {
  const MachineMap machines = *read(R"(
machines:
  zeta: {states: [{name: a}]}
  alpha:
    states:
    - name: 404
      weight: 2
      on: {go: b, stop: {target: c, guard: ~, extra: 1}}
      after: {5s: a, 10s: 404}
    on: {reset: a}
  zeta: {states: []}
)")
                                   .machines;
  // The second `zeta` replaces the first as a whole, which is why its states are empty below. The
  // map is sorted by name, so `alpha` comes first although it is written later.
  ASSERT_EQ(machines.size(), 2u);
  EXPECT_EQ(machines.begin()->first, "alpha");
  EXPECT_TRUE(machines.at("zeta").states.empty());
  const StateConfig& state = machines.at("alpha").states.at(0);
  EXPECT_EQ(state.name, "404");
  EXPECT_EQ(state.on->at("go"), EdgeConfig{"b"});
  // The null guard is unset and the unknown key `extra` is ignored, but the edge keeps its guarded
  // form and does not turn into plain text.
  EXPECT_EQ(state.on->at("stop"), (EdgeConfig{GuardedEdge{"c", std::nullopt}}));
  // Delays are sorted as text, not as durations: "10s" comes before "5s" because '1' is less than
  // '5'.
  EXPECT_EQ(state.after->begin()->first, "10s");
  EXPECT_EQ(state.after->at("10s"), "404");

  // A machine with no value is read as an empty map, so the complaint is about the missing field
  // and not the type.
  EXPECT_EQ(error("machines:\n  m:\n"), "machines.m: missing field `states` at line 2 column 5");
  EXPECT_EQ(error("machines:\n  m: [a]\n"),
            "machines.m: invalid type: sequence, expected struct MachineConfig at line 2 column 6");
  EXPECT_EQ(error("machines:\n  m:\n    states:\n    - {name: a, weight: '2'}\n"),
            "machines.m.states[0].weight: invalid type: string \"2\", expected f64 at line 4 column 25");
  // An edge that fits no form is reported at the `on` map, without the event name.
  EXPECT_EQ(error("machines:\n  m:\n    states:\n    - name: a\n      on: {go: 7}\n"),
            "machines.m.states[0].on: data did not match any variant of untagged enum EdgeConfig at line 5 column 11");
  // Outside an untagged form a YAML sequence is no struct, so the array spelling that
  // `Order.status` accepts above fails here.
  EXPECT_EQ(error("machines:\n  m:\n    states: [[a]]\n"),
            "machines.m.states[0]: invalid type: sequence, expected struct StateConfig at line 3 column 14");
}

TEST(ServeConfig, FormsAndHiddenFailures) {
  EXPECT_EQ(read("serve: rest\n").serve, ServeConfig{"rest"});
  EXPECT_EQ(read("serve: '7'\n").serve, ServeConfig{"7"});
  const ServeExplicit plain{.protocol = "graphql", .schema = std::nullopt, .behaviour = {}};
  // The unknown key is ignored at this level, while an unknown key inside `behaviour` makes the
  // whole section fail (see the list below).
  EXPECT_EQ(read("serve: {protocol: graphql, other: [1]}\n").serve, ServeConfig{plain});
  // Key 0 stands for the first field, `protocol`, and an empty array is a behaviour with its
  // defaults.
  EXPECT_EQ(read("serve: {0: graphql, behaviour: []}\n").serve, ServeConfig{plain});
  const auto explicit_form =
      std::get<ServeExplicit>(read("serve: {protocol: rest, behaviour: [true, false, true]}\n").serve->form);
  // By position, the first and third flags are set; the false in between equals the default, so it
  // is not listed.
  const serve::Behaviour switched{.conditional = true, .problem_json = true};
  EXPECT_EQ(explicit_form.behaviour, switched);
  EXPECT_EQ(std::get<ServeExplicit>(read("serve: {protocol: rest, behaviour: {0: true}}\n").serve->form)
                .behaviour.conditional,
            true);
  // Whatever is wrong inside the section, the reader reports only that no form fitted. The quoted
  // '7' above is a protocol name, but the number 7 is not.
  for (const std::string_view value :
       {"7", "true", "[rest]", "{schema: a}", "{protocol: 7}", "{protocol: rest, behaviour: ~}",
        "{protocol: rest, behaviour: {other: true}}", "{protocol: rest, behaviour: {replica_lag: -1}}",
        "{protocol: rest, behaviour: {replica_lag: 2.5}}", "{protocol: rest, behaviour: {conditional: ~}}",
        "{protocol: rest, behaviour: {5: true}}", "{protocol: rest, behaviour: [true, true, true, 0, true, true]}"}) {
    // The enclosing map is the document itself, so the message has neither path nor position. The
    // leading `a: 1` shows that this holds when `serve` is not on the first line.
    EXPECT_EQ(error(fmt::format("a: 1\nserve: {}\n", value)),
              "data did not match any variant of untagged enum ServeConfig")
        << value;
  }
  // A local tag is refused before any form is tried, and this error does have its place.
  EXPECT_EQ(error("serve: !rest {protocol: rest}\n"),
            "serve: untagged and internally tagged enums do not support enum input at line 1 column 8");
}

TEST(WhenAndFire, ReadScalarsAsTextAndRequireTheirKeys) {
  // Plain 7 and true are kept as the text that was written. The null key is unset, and `other` is
  // ignored.
  const Holder holder = read("when: {machine: 7, key: ~, other: [x]}\nfire: {machine: m, event: true}\n");
  EXPECT_EQ(holder.when, (WhenConfig{"7", std::nullopt}));
  EXPECT_EQ(holder.fire, (FireConfig{"m", "true", std::nullopt}));
  EXPECT_EQ(error("when: {}\n"), "when: missing field `machine` at line 1 column 7");
  EXPECT_EQ(error("fire: {machine: m}\n"), "fire: missing field `event` at line 1 column 7");
  EXPECT_EQ(error("when: [m]\n"), "when: invalid type: sequence, expected struct WhenConfig at line 1 column 7");
  // The first `key` is null, yet it counts: duplicates are found by name and not by value.
  EXPECT_EQ(error("when: {machine: m, key: ~, key: k}\n"), "when: duplicate field `key` at line 1 column 7");
  // JSON takes the array form that YAML refuses above; the last field, not given, stays unset.
  EXPECT_EQ(unwrap(record::read_json<Holder>(R"({"fire": ["m", "e"]})")).fire, (FireConfig{"m", "e", std::nullopt}));
}

}  // namespace
}  // namespace tarnwhisk::config
