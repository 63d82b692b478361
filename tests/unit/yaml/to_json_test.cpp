/*
 * Checks the way from YAML text to a JSON value, with parse_json for a whole text and read_json
 * for the node at a cursor. Scalars are resolved by form and tag, aliases are replaced by the
 * value they refer to, and keys become strings. A failure is reported as the path to the node, the
 * reason and the position, and the tests compare that whole message.
 */
#include "yaml/to_json.h"

#include <string>
#include <string_view>

#include "json/writer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::yaml {
namespace {

TEST(ToJson, ResolvesScalarsAndKeepsKeysAsWritten) {
  // The repeated key b keeps its first place but takes the last value, 3. Keys are not resolved,
  // so 7, ~ and true stay as written, while among the values 0x1F becomes 31 and ~ becomes null.
  // Infinity comes out as null.
  const json::Value value = unwrap(
      parse_json("b: 1\na: 2\nb: 3\n"
                 "vars: {n: 7, s: '7', z: 007, h: 0x1F, y: yes, t: ~, i: .inf, f: 1e3, str: !!str 7, e: '', x: -0.0}\n"
                 "7: int key\n~: null key\ntrue: bool key\n? |\n  block\n: key\n"));
  EXPECT_EQ(json::to_string(value),
            R"({"b":3,"a":2,"vars":{"n":7,"s":"7","z":"007","h":31,"y":"yes","t":null,"i":null,"f":1000.0,)"
            R"("str":"7","e":"","x":-0.0},"7":"int key","~":"null key","true":"bool key","block\n":"key"})");
  EXPECT_TRUE(value.at("vars").at("f").is_double());
  EXPECT_EQ(unwrap(parse_json("18446744073709551615")), json::Value(UINT64_MAX));
  // A leading byte order mark does not become part of the first key. The literal is split because
  // \xbf would otherwise take the a as a further hex digit.
  EXPECT_EQ(unwrap(parse_json("\xef\xbb\xbf"
                              "a: 1")),
            R"({"a":1})"_json);
}

// A default string_view holds a null pointer, and it still reads as null like an empty text.
TEST(ToJson, ReadsAnEmptyViewWithoutData) { EXPECT_TRUE(unwrap(parse_json(std::string_view())).is_null()); }

TEST(ToJson, FollowsAliasesAndAppliesNoMergeKeys) {
  // The << stays an ordinary member that holds the aliased mapping; its x is not lifted into use.
  EXPECT_EQ(unwrap(parse_json("base: &b {x: 1}\nuse: {<<: *b, y: 2}\nagain: *b\n")),
            R"({"base":{"x":1},"use":{"<<":{"x":1},"y":2},"again":{"x":1}})"_json);
  // An alias may also be a key, where it gives the text of the anchored scalar.
  EXPECT_EQ(unwrap(parse_json("- &k key\n- {*k : v}\n")), R"(["key",{"key":"v"}])"_json);
}

TEST(ToJson, NamesTheFailingNodeByPathAndPosition) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Keys in a path are joined by dots and indexes stand in brackets, as in vars.a[1]. A failure at
  // the top node has neither path nor position, and the value under an alias key gets ? in place
  // of the key.
  const Case cases[] = {
      {"vars:\n  a: [1, !Thing x]\n",
       "vars.a[1]: invalid type: enum, expected any valid JSON value at line 2 column 10"},
      {"!Thing x", "invalid type: enum, expected any valid JSON value"},
      {"a: 0x1000000000000000000000000000000000\n", "a: JSON number out of range at line 1 column 4"},
      {"a:\n  b: !!int x\n", "a.b: invalid value: string \"x\", expected an integer at line 2 column 6"},
      {"a:\n  ? [1]\n  : 2\n", "a: invalid type: sequence, expected a string at line 2 column 5"},
      {"- &k key\n- {*k : !X 1}\n", "[1].?: invalid type: enum, expected any valid JSON value at line 2 column 9"},
      // A failing value comes before a later syntax error, which still fails the whole text.
      {"a: !!int x\nb: [\n", "a: invalid value: string \"x\", expected an integer at line 1 column 4"},
      {"a: 1\nb: 2\nc: [\n", "did not find expected node content at line 4 column 1, while parsing a flow node"},
      {"a: 1\n---\nb: 2\n", "deserializing from YAML containing more than one document is not supported"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(parse_json(text)), error) << text;
}

// As JSON text reads them: the digits of a wide integer are kept only by readers that serve them (record/node.h).
TEST(ToJson, ReadsIntegersBeyond64BitsAsTheNearestFloat) {
  struct Case {
    std::string_view text;
    json::Value value;
  };
  // The ends of the 64-bit range stay integers, and one step past either end gives a double:
  // 18446744073709551616 is read as 2 to the power 64. Hex digits and an !!int tag make no
  // difference.
  const Case cases[] = {
      {"18446744073709551615", json::Value(UINT64_MAX)},
      {"-9223372036854775808", json::Value(INT64_MIN)},
      {"18446744073709551616", json::Value(18446744073709551616.0)},
      {"-9223372036854775809", json::Value(-9223372036854775809.0)},
      {"+123456789012345678901", json::Value(123456789012345678901.0)},
      {"0x10000000000000000", json::Value(18446744073709551616.0)},
      {"!!int -99999999999999999999", json::Value(-1e20)},
      {"1234567890123456789012345678901234567890", json::Value(1234567890123456789012345678901234567890.0)},
      {"!!int 1234567890123456789012345678901234567890", json::Value(1234567890123456789012345678901234567890.0)},
  };
  for (const auto& [text, value] : cases) {
    const json::Value read = unwrap(parse_json(text));
    EXPECT_EQ(read, value) << text;
    // The kind is checked by itself, since the change from integer to double is what the table is
    // about.
    EXPECT_EQ(read.kind(), value.kind()) << text;
  }
  // No double holds it.
  EXPECT_EQ(error_of(parse_json("a: 1" + std::string(400, '0'))), "a: JSON number out of range at line 1 column 4");
}

TEST(ToJson, ReadsNodesUnderAPath) {
  const Document document = parse_document("mocks:\n- vars: {a: !!float x}\n");
  Cursor cursor(document);
  // Steps over the outer mapping's start, mocks, the list's start, the item's start and vars,
  // which leaves the value of vars next.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(cursor.next());
  // The path given here is put before the part found while reading, so .a is added to
  // mocks[0].vars.
  EXPECT_EQ(error_of(read_json(cursor, "mocks[0].vars")),
            "mocks[0].vars.a: invalid value: string \"x\", expected a float at line 2 column 13");
}

}  // namespace
}  // namespace tarnwhisk::yaml
