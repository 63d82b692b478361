// Reading records from JSON text: every kind, its messages and their positions, and the rules of records.

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/record/test_records.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

using testing::Collection;
using testing::Fire;
using testing::Item;

// One row of a table: a text to read and the whole message expected from it. The text "(no error)"
// stands for a reading that succeeds, so accepted and refused inputs can share a table.
struct Case {
  std::string_view text;
  std::string_view error;
};

// Reads each text as an Item, so a row meant for another root record needs its own loop, as in
// WholeText. EXPECT_EQ lets the rows after a failing one still run, and the streamed text tells
// which row failed.
void expect_errors(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(error_of(read_json<Item>(c.text)), c.error) << c.text;
}

// Repeated keys appear in three kinds of map here because each shows something different: counts
// ends up sorted, while flags and vars keep the order in which keys first came. In all three the
// last value wins.
TEST(JsonText, ReadsEveryKind) {
  const Item item = unwrap(read_json<Item>(R"({
    "id": "a", "note": null, "priority": 0, "enabled": false, "port": 65535, "count": 18446744073709551615,
    "weight": 2, "tags": ["x", "y"], "counts": {"b": 2, "a": 1, "b": 3}, "flags": {"z": true, "y": false, "z": false},
    "vars": {"k": [1, 2.5, null], "j": "x", "k": {"deep": true}},
    "fire": {"machine": "m", "event": "e", "key": null},
    "unknown": {"ignored": [1, 2, {"x": null}]}
  })"));
  EXPECT_EQ(item.id, "a");
  // A null for an optional field reads as an absent value, not as a failure.
  EXPECT_FALSE(item.note);
  EXPECT_EQ(item.priority, 0u);
  EXPECT_FALSE(item.enabled);
  EXPECT_EQ(item.port, 65535);
  // The largest 64-bit unsigned number, 18446744073709551615, must arrive exactly, which it could
  // not do by way of a double.
  EXPECT_EQ(item.count.value, UINT64_MAX);
  // The text holds the integer 2, so a float field takes whole numbers written without a fraction.
  EXPECT_EQ(item.weight, 2.0);
  EXPECT_EQ(item.tags, (std::vector<std::string>{"x", "y"}));
  // The key b is given as 2 and then as 3, and the later value stays.
  EXPECT_EQ(item.counts, (support::SortedMap<std::uint64_t>{{"a", 1}, {"b", 3}}));
  // ASSERT stops the test here on a wrong size, since the next line indexes the first entry.
  ASSERT_EQ(item.flags.entries.size(), 2u);
  EXPECT_EQ(item.flags.entries[0], (std::pair<std::string, bool>{"z", false}));
  EXPECT_EQ(json::Value(*item.vars), R"({"k": {"deep": true}, "j": "x"})"_json);
  // Comparing the written text pins the key order too: k stays ahead of j although its final value
  // came after j.
  EXPECT_EQ(json::to_string(json::Value(*item.vars)), R"({"k":{"deep":true},"j":"x"})");
  EXPECT_EQ(item.fire, (Fire{"m", "e", std::nullopt}));
}

// Columns count from 1. In {"id": 7} the 7 is the eighth byte, hence column 8. A map or sequence
// of the wrong kind is refused at its opening bracket: for "tags": {} that is column 21, before
// the closing brace is read.
TEST(JsonText, WrongValuesArePlacedAtTheLastByteRead) {
  // The notation of a number decides its kind. 1e2 equals 100 and -0 equals 0, yet both are floats
  // and so an invalid type for u32, while -1 and 4294967296 are integers out of range and so an
  // invalid value.
  expect_errors({
      {R"({"id": 7})", "invalid type: integer `7`, expected a string at line 1 column 8"},
      {R"({"id": "a", "priority": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 26"},
      {R"({"id": "a", "priority": 1.5})", "invalid type: floating point `1.5`, expected u32 at line 1 column 27"},
      {R"({"id": "a", "priority": 1e2})", "invalid type: floating point `100.0`, expected u32 at line 1 column 27"},
      {R"({"id": "a", "priority": -0})", "invalid type: floating point `-0.0`, expected u32 at line 1 column 26"},
      {R"({"id": "a", "priority": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 34"},
      {R"({"id": "a", "priority": "5"})", "invalid type: string \"5\", expected u32 at line 1 column 27"},
      {R"({"id": "a", "port": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 25"},
      {R"({"id": "a", "count": -1})", "invalid value: integer `-1`, expected usize at line 1 column 23"},
      {R"({"id": "a", "enabled": null})", "invalid type: null, expected a boolean at line 1 column 27"},
      {R"({"id": "a", "enabled": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 29"},
      {R"({"id": "a", "weight": "x"})", "invalid type: string \"x\", expected f64 at line 1 column 25"},
      {R"({"id": "a", "tags": "x"})", "invalid type: string \"x\", expected a sequence at line 1 column 23"},
      {R"({"id": "a", "tags": {}})", "invalid type: map, expected a sequence at line 1 column 21"},
      {R"({"id": "a", "tags": [1]})", "invalid type: integer `1`, expected a string at line 1 column 22"},
      {R"({"id": "a", "counts": []})", "invalid type: sequence, expected a map at line 1 column 23"},
      {R"({"id": "a", "vars": 1})", "invalid type: integer `1`, expected a map at line 1 column 21"},
      {R"({"id": "a", "fire": "x"})", "invalid type: string \"x\", expected struct Fire at line 1 column 23"},
      {"{\"id\": \"\\\"\\u00e9\\n\"}", "(no error)"},
      {R"({"id": "a", "note": true})", "invalid type: boolean `true`, expected a string at line 1 column 24"},
  });
}

// A second key is refused before its value is read: in the first row at column 16, its closing
// quote, and in the second at column 18, the last space before the colon. A missing field is only
// known at the closing brace, so it is placed there.
TEST(JsonText, DuplicateAndMissingFields) {
  expect_errors({
      {R"({"id": "a", "id": "b"})", "duplicate field `id` at line 1 column 16"},
      {R"({"id": "a", "id"  : "b"})", "duplicate field `id` at line 1 column 18"},
      {R"({"id": "a", "answer": null, "reply": "x"})", "duplicate field `answer` at line 1 column 35"},
      {R"({"id": "a", "reply": "x", "answer": "y"})", "duplicate field `answer` at line 1 column 34"},
      {R"({"note": "x"})", "missing field `id` at line 1 column 13"},
      {R"({"id": "a", "fire": {"machine": "m"}})", "missing field `event` at line 1 column 36"},
      {R"({"id": "a", "fire": {}})", "missing field `machine` at line 1 column 22"},
      {"{\"i\\u0064\": \"a\"}", "(no error)"},
      {R"({"ID": "a"})", "missing field `id` at line 1 column 11"},
  });
}

// A record may also be a sequence whose values fill the fields in the order of its Describe tuple.
// Values left off the end take their defaults, provided the fields are not required.
TEST(JsonText, ArrayForms) {
  EXPECT_EQ(unwrap(read_json<Item>(R"(["a"])")), Item{.id = "a"});
  // The null fills the place of note, so that 5 reaches priority, the third field.
  EXPECT_EQ(unwrap(read_json<Item>(R"(["a", null, 5])")).priority, 5u);
  // Collection has no required field, so even an empty sequence is enough, unlike the empty Item
  // below.
  EXPECT_EQ(unwrap(read_json<Collection>("[]")), Collection{});
  // The expected length counts all the fields, not just the required ones, so an empty Item asks
  // for 16. A surplus value is reported where it starts: the fourth value of fire opens at column
  // 37. Patch turns short sequences off, so three values fail until a null is added as the fourth.
  expect_errors({
      {"[]", "invalid length 0, expected struct Item with 16 elements at line 1 column 2"},
      {R"({"id": "a", "fire": ["m"]})", "invalid length 1, expected struct Fire with 3 elements at line 1 column 25"},
      {R"({"id": "a", "fire": ["m", "e", "k", "x"]})", "trailing characters at line 1 column 37"},
      {R"({"id": "a", "fire": ["m", "e",]})", "trailing comma at line 1 column 31"},
      {R"({"id": "a", "patches": [["add", "/x", 1]]})",
       "invalid length 3, expected struct Patch with 4 elements at line 1 column 40"},
      {R"({"id": "a", "patches": [["add", "/x", 1, null]]})", "(no error)"},
  });
}

// A one-of reads its value whole before trying the forms, so the position is one byte past the
// value: the 5 at column 22 gives column 23, whether a brace or a space follows. What went wrong
// inside a form, such as the refused key etag, is not told.
TEST(JsonText, OneOfFailuresHideTheirCauseAndArePlacedAfterTheValue) {
  const Item item = unwrap(
      read_json<Item>(R"({"id": "a", "serve": {"protocol": "rest", "schema": null, "behaviour": [true, false, 2]}})"));
  EXPECT_EQ(item.serve, (testing::Serve{testing::Explicit{"rest", std::nullopt, testing::Behaviour{true, false, 2}}}));
  // The same field takes a bare string, which selects the first form.
  EXPECT_EQ(unwrap(read_json<Item>(R"({"id": "a", "serve": "x"})")).serve, testing::Serve{"x"});
  expect_errors({
      {R"({"id": "a", "serve": 5})", "data did not match any variant of untagged enum Serve at line 1 column 23"},
      {R"({"id": "a", "serve": 5 , "note": "x"})",
       "data did not match any variant of untagged enum Serve at line 1 column 23"},
      {R"({"id": "a", "serve": ["rest"]})",
       "data did not match any variant of untagged enum Serve at line 1 column 30"},
      {R"({"id": "a", "serve": {"schema": "s"}})",
       "data did not match any variant of untagged enum Serve at line 1 column 37"},
      {R"({"id": "a", "serve": {"protocol": "r", "behaviour": {"etag": true}}})",
       "data did not match any variant of untagged enum Serve at line 1 column 68"},
      {R"({"id": "a", "serve": {"protocol": "r", "behaviour": null}})",
       "data did not match any variant of untagged enum Serve at line 1 column 58"},
      {R"({"id": "a", "serve": {"protocol": "r", "behaviour": [false, false, 0, true]}})",
       "data did not match any variant of untagged enum Serve at line 1 column 77"},
      // Failures met while the value is read whole are its own.
      {R"({"id": "a", "serve": {"protocol": tru}})", "expected ident at line 1 column 38"},
      {R"({"id": "a", "serve": {"protocol": "r",}})", "trailing comma at line 1 column 39"},
  });
}

// A tagged map has exactly one key, and that key chooses the alternative its value is read into.
TEST(JsonText, TaggedMapInsideAOneOf) {
  auto rule = [](std::string_view value) -> Result<testing::Override> {
    // Doubled braces print as single ones in fmt, so the argument "name" gives {"id": "a", "rule":
    // "name"}. TRY passes a failed reading on to the caller, and value() needs the rule to be
    // present, so these tests pass no null.
    return TRY(read_json<Item>(fmt::format(R"({{"id": "a", "rule": {}}})", value))).rule.value();
  };
  using testing::Range;
  using testing::Rule;
  EXPECT_EQ(unwrap(rule(R"("name")")).form, (std::variant<std::string, Rule>("name")));
  // The alternative is built by index because int and float both hold a Range, so the type alone
  // could not tell index 0 from index 1.
  EXPECT_EQ(unwrap(rule(R"({"int": {"min": 1}})")).form,
            (std::variant<std::string, Rule>(Rule{decltype(Rule::kind)(std::in_place_index<0>, Range{1.0, {}})})));
  EXPECT_EQ(unwrap(rule(R"({"float": [1, 2.5]})")).form,
            (std::variant<std::string, Rule>(Rule{decltype(Rule::kind)(std::in_place_index<1>, Range{1.0, 2.5})})));
  // A null under constant is kept as a JSON null in alternative 3, not taken as a missing rule.
  EXPECT_EQ(unwrap(rule(R"({"constant": null})")).form,
            (std::variant<std::string, Rule>(Rule{decltype(Rule::kind)(std::in_place_index<3>, nullptr)})));
  // In turn: no key, two keys, a string where one_of needs a list, an unknown tag, three values
  // for the two fields of Range, and two values that are neither a string nor a map. Only the
  // start is compared because the column varies with the length of the value.
  for (const std::string_view bad : {R"({})", R"({"int": {}, "float": {}})", R"({"one_of": "x"})", R"({"range": {}})",
                                     R"({"int": [1, 2, 3]})", R"(7)", R"([])"}) {
    EXPECT_THAT(error_of(rule(bad)), ::testing::StartsWith("data did not match any variant of untagged enum Override"))
        << bad;
  }
}

// The three policies for unknown keys are tried in turn: Item skips them, Behaviour refuses them
// and Shortcuts collects them.
TEST(JsonText, UnknownKeys) {
  // Skipped unread, at any depth, but still checked for syntax.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  // These 200 levels are beyond the depth that NestingLimit shows to be refused, so skipping a
  // value must not count against that limit.
  EXPECT_TRUE(read_json<Item>(R"({"id": "a", "other": )" + deep + "}").has_value());
  expect_errors({
      {R"({"id": "a", "other": [1, 2,]})", "expected value at line 1 column 28"},
      {R"({"id": "a", "other": {"x": 1,}})", "key must be a string at line 1 column 30"},
  });
  // Refused.
  EXPECT_EQ(error_of(read_json<testing::Behaviour>(R"({"conditional": true, "etag": 1})")),
            "unknown field `etag`, expected one of `conditional`, `soft_delete`, `replica_lag` at line 1 column 28");
  EXPECT_EQ(unwrap(read_json<testing::Behaviour>("[true]")), (testing::Behaviour{true, false, 0}));
  // Collected, then checked by the one-of's hook, whose failure is not hidden.
  const Item item = unwrap(read_json<Item>(R"({"id": "a", "reply": {"200": "a", "status": null, "200": "OK"}})"));
  // The null status goes to its own field and does not appear among the collected keys, and the
  // repeated 200 keeps its last value.
  EXPECT_EQ(std::get<testing::Shortcuts>(item.answer->form).rest, json::Object({{"200", "OK"}}));
  // A collected value of the wrong kind passes the form and then fails in the hook, so its own
  // message is seen. In the last row status is a string where u32 is needed, so the form itself
  // fails and the general message returns.
  expect_errors({
      {R"({"id": "a", "reply": {"200": 5}})", "Shortcut value must be a string, got: Number(5) at line 1 column 32"},
      {R"({"id": "a", "reply": {"200": {"a": [true, "x"]}}, "note": "n"})",
       "Shortcut value must be a string, got: Object {\"a\": Array [Bool(true), String(\"x\")]} at line 1 column 48"},
      {R"({"id": "a", "reply": {"status": "200"}})",
       "data did not match any variant of untagged enum Answer at line 1 column 39"},
  });
}

TEST(JsonText, WholeText) {
  for (const auto& [text, error] : std::initializer_list<Case>{
           {"", "EOF while parsing a value at line 1 column 0"},
           {"  \n", "EOF while parsing a value at line 2 column 0"},
           {"null", "invalid type: null, expected struct Collection at line 1 column 4"},
           {R"("x")", "invalid type: string \"x\", expected struct Collection at line 1 column 3"},
           {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
           {"{} {}", "trailing characters at line 1 column 4"},
           {"{}\n", "(no error)"},
           {R"(["shop", false])", "(no error)"},
           {R"({"items": [null]})", "invalid type: null, expected struct Item at line 1 column 15"},
           {R"({"items": null})", "invalid type: null, expected a sequence at line 1 column 14"},
           {R"({"span": "x"})", "Invalid span 'x'. Expected 'FROM-TO' at line 1 column 13"},
           {R"({"span": {"from": 1}})", "data did not match any variant of untagged enum Span at line 1 column 21"},
       }) {
    EXPECT_EQ(error_of(read_json<Collection>(text)), error) << text;
  }
  EXPECT_EQ(unwrap(read_json<Collection>(R"(["shop", false])")), (Collection{"shop", false, {}}));
  // A value read in one of its forms and converted is written in the one form it is held in.
  const Collection spans = unwrap(read_json<Collection>(R"({"span": "3-5"})"));
  EXPECT_EQ(spans.span, (testing::Span{3, 5}));
  // The absent name, the default enabled and the empty items are all left out of the written form.
  EXPECT_EQ(json::to_string(to_value(spans)), R"({"span":{"from":3,"to":5}})");
  EXPECT_EQ(unwrap(read_json<Collection>(json::to_string(to_value(spans)))), spans);
}

// The limit counts every open bracket, of objects and arrays alike, wherever the record reader
// descends.
TEST(JsonText, NestingLimit) {
  // Four levels are already open around v: the collection, items, the item and vars. The arrays
  // add the other depth - 4, so 127 gives 123 arrays. The depth must be at least 4, as a negative
  // count would become a huge string length.
  auto nested = [](int depth) {
    return R"({"items": [{"id": "a", "vars": {"v": )" + std::string(depth - 4, '[') + std::string(depth - 4, ']') +
           "}}]}";
  };
  // 127 is the deepest text accepted and 128 the first refused, so the two lines pin the limit
  // from both sides.
  EXPECT_TRUE(read_json<Collection>(nested(127)).has_value());
  EXPECT_THAT(error_of(read_json<Collection>(nested(128))), ::testing::StartsWith("recursion limit exceeded"));
}

}  // namespace
}  // namespace tarnwhisk::record
