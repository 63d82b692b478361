// Reading records from YAML: scalars as written where read directly and resolved inside a one-of, and every failure
// placed once, with its path and the start of its node.

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/record/test_records.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

using testing::Collection;
using testing::Item;

struct Case {
  std::string_view text;
  std::string_view error;
};

// The whole message is compared, path and position included. The input is printed on a mismatch,
// since all cases share one line of code.
void expect_errors(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(error_of(read_yaml<Collection>(c.text)), c.error) << c.text;
}

// Returns a copy, because the collection is a temporary. `at` throws if the text gave no items, so
// a wrong input fails the test instead of reading out of bounds.
Item first_item(std::string_view text) { return unwrap(read_yaml<Collection>(text)).items.at(0); }

TEST(Yaml, ReadsScalarsAsWrittenOutsideOneOfs) {
  // The same scalar reads differently depending on its target: a text field keeps the characters,
  // a typed field parses them, and `vars` resolves them to JSON values. `unknown`, with its merge
  // key, must not stop the read.
  const Item item = first_item(R"(
items:
- id: 123
  note: ~
  priority: 0
  enabled: false
  port: 0x10
  weight: 2
  tags: [1.50, true, ~, '', null]
  counts: {b: 2, a: 1, b: 3}
  flags: {z: true, y: false, z: false}
  vars: {k: [1, 2.5, ~, 007, 0x1F, yes, .inf, 1e3, !!str 7, ''], 1: x, k: last}
  fire: {machine: m, event: 7}
  base: &base {priority: 9}
  unknown: {<<: *base}
)");
  EXPECT_EQ(item.id, "123");
  EXPECT_FALSE(item.note);
  EXPECT_EQ(item.port, 16);
  // An integer is accepted for a float field when written in decimal; the hexadecimal `0x1F` is
  // refused for `weight` further down.
  EXPECT_EQ(item.weight, 2.0);
  // Nothing is resolved for text elements: `1.50` keeps its zero, and `~` and `null` are ordinary
  // strings here.
  EXPECT_EQ(item.tags, (std::vector<std::string>{"1.50", "true", "~", "", "null"}));
  // A repeated map key is no error, unlike a repeated record field. The last value wins, so `b` is
  // 3 and not 2.
  EXPECT_EQ(item.counts, (support::SortedMap<std::uint64_t>{{"a", 1}, {"b", 3}}));
  // `flags` keeps the order of the text. The repeated `z` stays in its first place but takes the
  // later value, so the front entry is `z` with false.
  EXPECT_EQ(item.flags.entries.front(), (std::pair<std::string, bool>{"z", false}));
  // The second `k` replaces the long list, which is why the list is read again on its own below.
  // The integer key 1 becomes the text "1".
  EXPECT_EQ(json::Value(*item.vars), R"({"k": "last", "1": "x"})"_json);
  EXPECT_EQ(item.fire, (testing::Fire{"m", "7", std::nullopt}));

  // Resolution into JSON: `007` stays text because of its leading zeros, `0x1F` becomes 31, `yes`
  // is no boolean, `.inf` turns into null as JSON has no infinity, and the `!!str` tag keeps 7 a
  // string.
  const Item values = first_item("items:\n- id: a\n  vars: {k: [1, 2.5, ~, 007, 0x1F, yes, .inf, 1e3, !!str 7]}\n");
  EXPECT_EQ(json::Value(*values.vars), R"({"k": [1, 2.5, null, "007", 31, "yes", null, 1000.0, "7"]})"_json);
}

TEST(Yaml, EmptyValuesAndNullWords) {
  // A key with nothing after it gives the empty form of its field: an empty string, an empty list
  // or map, or no value for an optional.
  const Item item = first_item("items:\n- id:\n  tags:\n  counts:\n  flags:\n  fire:\n");
  EXPECT_EQ(item.id, "");
  EXPECT_TRUE(item.tags.empty());
  EXPECT_FALSE(item.counts);
  EXPECT_TRUE(item.flags.empty());
  EXPECT_FALSE(item.fire);
  // A text without any content reads as a default collection. A written `~` at the top does not;
  // it is refused as a unit value.
  EXPECT_EQ(unwrap(read_yaml<Collection>("")), Collection{});
  EXPECT_EQ(unwrap(read_yaml<Collection>("# only a comment\n")), Collection{});
  EXPECT_EQ(unwrap(read_yaml<Collection>("---\n")), Collection{});
  EXPECT_EQ(unwrap(read_yaml<Collection>("items:\n")), Collection{});
  // `Item` has a required field, so the same empty text fails. The message has no position, as
  // there is no node to point at.
  EXPECT_EQ(error_of(read_yaml<Item>("")), "missing field `id`");
  // Writing the tilde differs from leaving the value out: in a text field it is the one-character
  // string "~", where the empty value gave "".
  EXPECT_EQ(first_item("items:\n- id: ~\n").id, "~");
}

// Positions count from 1 and name the value's first character. In `  priority: -1` two spaces,
// nine characters of key and colon and one space precede the value, hence column 13. Missing and
// duplicate fields belong to no single value, so they point at the start of their record.
TEST(Yaml, FailuresArePlacedAtTheirNode) {
  // A negative number is a wrong type for u32, while 4294967296, one past its maximum, is a wrong
  // value. `answer` and `reply` name one field, so giving both is a duplicate. A key that comes
  // through an alias shows as `?` in the path. Failures at the top level carry neither path nor
  // position.
  expect_errors({
      {"items:\n- id: a\n  priority: -1\n",
       "items[0].priority: invalid type: integer `-1`, expected u32 at line 3 column 13"},
      {"items:\n- id: a\n  priority: 4294967296\n",
       "items[0].priority: invalid value: integer `4294967296`, expected u32 at line 3 column 13"},
      {"items:\n- id: a\n  priority: 1.5\n",
       "items[0].priority: invalid type: floating point `1.5`, expected u32 at line 3 column 13"},
      {"items:\n- id: a\n  priority: '5'\n",
       "items[0].priority: invalid type: string \"5\", expected u32 at line 3 column 13"},
      {"items:\n- id: a\n  priority: 007\n",
       "items[0].priority: invalid type: string \"007\", expected u32 at line 3 column 13"},
      {"items:\n- id: a\n  enabled: yes\n",
       "items[0].enabled: invalid type: string \"yes\", expected a boolean at line 3 column 12"},
      {"items:\n- id: a\n  enabled: 'true'\n",
       "items[0].enabled: invalid type: string \"true\", expected a boolean at line 3 column 12"},
      {"items:\n- id: a\n  weight: 0x1F\n",
       "items[0].weight: invalid type: integer `31`, expected f64 at line 3 column 11"},
      {"items:\n- id: a\n  tags: ~\n",
       "items[0].tags: invalid type: unit value, expected a sequence at line 3 column 9"},
      {"items:\n- id: a\n  tags: [[x]]\n",
       "items[0].tags[0]: invalid type: sequence, expected a string at line 3 column 10"},
      {"items:\n- id: a\n  counts: [1]\n",
       "items[0].counts: invalid type: sequence, expected a map at line 3 column 11"},
      {"items:\n- id: a\n  vars: {k: !local 1}\n",
       "items[0].vars.k: invalid type: enum, expected any valid JSON value at line 3 column 13"},
      {"key: &k priority\nitems:\n- id: a\n  *k : -1\n",
       "items[0].?: invalid type: integer `-1`, expected u32 at line 4 column 8"},
      {"items:\n- note: x\n", "items[0]: missing field `id` at line 2 column 3"},
      {"items:\n- id: a\n  id: b\n", "items[0]: duplicate field `id` at line 2 column 3"},
      {"items:\n- id: a\n  answer:\n  reply: x\n", "items[0]: duplicate field `answer` at line 2 column 3"},
      {"items:\n- id: a\n  ? [x]\n  : 1\n",
       "items[0]: invalid type: sequence, expected field identifier at line 3 column 5"},
      {"items:\n- [a]\n", "items[0]: invalid type: sequence, expected struct Item at line 2 column 3"},
      {"items:\n- id: a\n- id: b\n  fire: {machine: m}\n", "items[1].fire: missing field `event` at line 4 column 9"},
      {"~", "invalid type: unit value, expected struct Collection"},
      {"- a\n", "invalid type: sequence, expected struct Collection"},
      {"span: 1-x\n", "Invalid span '1-x'. Expected 'FROM-TO'"},
      {"name: a\nspan: 9\n", "data did not match any variant of untagged enum Span"},
      {"name: a\n---\nname: b\n", "deserializing from YAML containing more than one document is not supported"},
      // A wrong value before a syntax error is reported instead of it.
      {"items:\n- id: a\n  priority: x\n- id: [\n",
       "items[0].priority: invalid type: string \"x\", expected u32 at line 3 column 13"},
  });
  // The unclosed bracket is a syntax error with no wrong value before it, so the parser's own
  // error comes through. Only its kind and the presence of a position are checked, not its
  // wording.
  const auto syntax = read_yaml<Collection>("items:\n- id: a\n- id: [\n");
  // Stops the test here on success, since the lines below call `error()`.
  ASSERT_FALSE(syntax);
  EXPECT_EQ(syntax.error().kind(), ErrorKind::Yaml);
  EXPECT_THAT(syntax.error().text(), ::testing::HasSubstr(" at line "));
}

TEST(Yaml, OneOfsReadAResolvedBuffer) {
  using testing::Behaviour;
  using testing::Explicit;
  using testing::Serve;
  auto serve = [](std::string_view value) -> Result<Serve> {
    return TRY(read_yaml<Collection>(fmt::format("items:\n- id: a\n  serve: {}\n", value))).items.at(0).serve.value();
  };
  // Quotes make this a string, which the text form accepts. The unquoted 500 below resolves to an
  // integer and matches no form.
  EXPECT_EQ(unwrap(serve("'500'")), Serve{"500"});
  // Inside the buffer a record's keys may be field positions: 0 is `protocol` and 2 is
  // `behaviour`, whose list is in turn read by position.
  EXPECT_EQ(unwrap(serve("{0: rest, 2: [true, false, 3]}")), (Serve{Explicit{"rest", {}, Behaviour{true, false, 3}}}));
  // A null `schema` counts as absent. Key 1 sets `soft_delete` alone, and the other two members
  // keep false and 0.
  EXPECT_EQ(unwrap(serve("{protocol: rest, schema: ~, behaviour: {1: true}}")),
            (Serve{Explicit{"rest", {}, Behaviour{false, true, 0}}}));
  // Whatever the inner cause, such as a wrong type, an unknown position, a negative number or a
  // repeated field, the result is only that no variant matched. The error is placed at the item
  // and not at `serve`.
  for (const std::string_view bad :
       {"500", "true", "[rest]", "{protocol: 5}", "{protocol: rest, behaviour: {9: true}}",
        "{protocol: rest, behaviour: {replica_lag: -1}}", "{protocol: rest, protocol: rest}", "{~: rest}"}) {
    EXPECT_EQ(error_of(serve(bad)),
              "items[0]: data did not match any variant of untagged enum Serve at line 2 column 3")
        << bad;
  }
  // Failures met while the value is buffered are its own.
  EXPECT_EQ(error_of(serve("!x rest")),
            "items[0].serve: untagged and internally tagged enums do not support enum input at line 3 column 10");
  EXPECT_EQ(error_of(serve("{protocol: !x rest}")),
            "items[0].serve.protocol: untagged and internally tagged enums do not support enum input at line 3 "
            "column 21");
  // The tag demands an integer that the text cannot give. This surfaces while buffering, before
  // any variant is tried, so it keeps the full path and the position of the value.
  EXPECT_EQ(error_of(serve("{protocol: !!int rest}")),
            "items[0].serve.protocol: invalid value: string \"rest\", expected an integer at line 3 column 21");

  // A collecting record takes text keys only; its one-of's hook reports the values it refuses.
  EXPECT_EQ(std::get<testing::Shortcuts>(first_item("items:\n- id: a\n  answer: {'200': OK}\n").answer->form).rest,
            json::Object({{"200", "OK"}}));
  // The unquoted 200 is an integer key, so no variant matches. With a text key the hook gets to
  // see the value and its own message replaces the general one; an empty value reaches it as Null.
  expect_errors({
      {"items:\n- id: a\n  answer: {200: OK}\n",
       "items[0]: data did not match any variant of untagged enum Answer at line 2 column 3"},
      {"items:\n- id: a\n  answer: {'200': 5}\n",
       "items[0]: Shortcut value must be a string, got: Number(5) at line 2 column 3"},
      {"items:\n- id: a\n  answer: {'200': }\n",
       "items[0]: Shortcut value must be a string, got: Null at line 2 column 3"},
  });
}

TEST(Yaml, AliasesAndLimits) {
  // The alias replays the anchored mapping, so both items are equal but separate entries.
  const Collection twice = unwrap(read_yaml<Collection>("items:\n- &m {id: a, priority: 5}\n- *m\n"));
  ASSERT_EQ(twice.items.size(), 2u);
  EXPECT_EQ(twice.items[0], twice.items[1]);
  EXPECT_EQ(error_of(read_yaml<Collection>("items:\n- *m\n")), "unknown anchor at line 2 column 3");

  // The top mapping, `items`, the item and `vars` stand around the arrays.
  auto nested = [](int depth, std::string_view key) {
    // `depth` must be at least 4; a negative length would turn into a huge unsigned one and make
    // the string constructor throw. For 128 this gives 124 arrays inside the four outer levels.
    return fmt::format("items:\n- id: a\n  {}: {{v: {}{}}}\n", key, std::string(depth - 4, '['),
                       std::string(depth - 4, ']'));
  };
  EXPECT_TRUE(read_yaml<Collection>(nested(128, "vars")).has_value());
  EXPECT_THAT(error_of(read_yaml<Collection>(nested(129, "vars"))), ::testing::StartsWith("recursion limit exceeded"));
  // The depth limit applies to values that are read. A key the record does not know is skipped, so
  // 300 levels pass.
  EXPECT_TRUE(read_yaml<Collection>(nested(300, "unknown")).has_value());

  // Each level lists the one before ten times: `a0` holds 10 scalars, `a1` stands for 100, and
  // `a8` for 1,000,000,000, in a text of only a few lines.
  std::string bomb = "unused:\n  a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level < 9; ++level) {
    bomb += fmt::format("  a{}: &a{} [", level, level);
    for (int i = 0; i < 10; ++i) bomb += fmt::format("{}*a{}", i ? ", " : "", level - 1);
    bomb += "]\n";
  }
  // Under an unknown key the aliases are not expanded, so the same text that fails below is read
  // here without trouble.
  EXPECT_TRUE(read_yaml<Collection>(bomb).has_value());
  // Reading `*a8` into `vars` would have to build the full expansion. The limit ends that with an
  // error that has no path or position.
  EXPECT_EQ(error_of(read_yaml<Collection>(bomb + "items:\n- id: a\n  vars: {v: *a8}\n")), "repetition limit exceeded");
}

TEST(Yaml, ACollectionReadsTheSameFromEverySourceAndSurvivesEachWriter) {
  const Collection collection = unwrap(read_yaml<Collection>(R"(
name: shop
enabled: false
items:
- id: a
  note: "line one\nline two"
  priority: 1
  port: 8080
  count: 3
  weight: 0.5
  tags: ['true', '012', '1.5', 'yes', '', x y]
  counts: {b: 2, a: 1}
  flags: {z: false, a: true}
  vars: {z: [1, -2, 2.5, null, x, {}], '200': {}}
  fire: {machine: m, event: e, key: k}
  serve: {protocol: rest, schema: s.yaml, behaviour: [false, true]}
  rule: {int: {max: 9}}
  reply: {'200': OK}
  patches: [{op: move, path: /a, from: /b}]
- id: b
  serve: graphql
  rule: {constant: {k: ~}}
  answer: plain
)"));
  // Both outputs are made from the same record, then crossed: YAML is rewritten from the JSON text
  // and JSON from the YAML text. Comparing texts as well as records also pins the order and
  // notation of what is written.
  const std::string yaml = to_yaml(collection);
  const std::string pretty = to_pretty_json(collection);
  EXPECT_EQ(unwrap(read_yaml<Collection>(yaml)), collection);
  EXPECT_EQ(unwrap(read_json<Collection>(pretty)), collection);
  EXPECT_EQ(unwrap(read_value<Collection>(to_value(collection))), collection);
  EXPECT_EQ(to_yaml(unwrap(read_json<Collection>(pretty))), yaml);
  EXPECT_EQ(to_pretty_json(unwrap(read_yaml<Collection>(yaml))), pretty);
}

}  // namespace
}  // namespace tarnwhisk::record
