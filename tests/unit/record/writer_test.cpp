// Writing records: the field table decides what is written, in declared order, and the three outputs agree.

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/record/test_records.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

using testing::Collection;
using testing::Item;

TEST(Writer, LeavesOutWhatTheTableSays) {
  EXPECT_EQ(to_pretty_json(Collection{}), "{}");
  EXPECT_EQ(to_yaml(Collection{}), "{}\n");
  const Item plain{.id = "a"};
  EXPECT_EQ(to_pretty_json(plain), "{\n  \"id\": \"a\",\n  \"weight\": 1.0\n}");
  EXPECT_EQ(to_yaml(plain), "id: a\nweight: 1.0\n");

  Item item{.id = "a", .priority = 0, .enabled = false, .counts = support::SortedMap<std::uint64_t>{}};
  item.vars = json::Object{};
  item.serve = testing::Serve{testing::Explicit{.protocol = "rest"}};
  item.answer = testing::Answer{"text"};
  EXPECT_EQ(json::to_string(to_value(item)),
            R"({"id":"a","priority":0,"enabled":false,"weight":1.0,"counts":{},"vars":{},)"
            R"("serve":{"protocol":"rest"},"answer":"text"})");
  item.serve = testing::Serve{testing::Explicit{.protocol = "rest", .behaviour = {.replica_lag = 3}}};
  EXPECT_EQ(json::to_string(*json::find(to_value(item), "serve")),
            R"({"protocol":"rest","behaviour":{"conditional":false,"soft_delete":false,"replica_lag":3}})");
}

TEST(Writer, OutputsReadBackToTheSameRecord) {
  const Collection collection = unwrap(read_json<Collection>(R"({"name": "shop", "enabled": false, "items": [
    {"id": "a", "note": "line one\nline two", "priority": 1, "port": 8080, "count": 3, "weight": 1e16,
     "tags": ["true", "012", "1.5", "yes", ""], "counts": {"b": 2, "a": 1}, "flags": {"z": false, "a": true},
     "vars": {"z": [1, -2, 2.5, null, "x"], "a": {}}, "fire": ["m", "e", "k"],
     "serve": {"protocol": "rest", "schema": "s.yaml", "behaviour": [false, true]}, "rule": {"int": {"max": 9}},
     "reply": {"200": "OK"}, "patches": [{"op": "move", "path": "/a", "from": "/b"}]},
    {"id": "b", "serve": "graphql", "rule": {"constant": {"k": null}}, "answer": "plain"}
  ]})"));
  const std::string pretty = to_pretty_json(collection);
  EXPECT_EQ(unwrap(read_json<Collection>(pretty)), collection);
  EXPECT_EQ(to_pretty_json(unwrap(read_json<Collection>(pretty))), pretty);
  EXPECT_EQ(unwrap(read_value<Collection>(to_value(collection))), collection);
  EXPECT_THAT(pretty, ::testing::HasSubstr(R"("weight": 1e+16,)"));
  EXPECT_THAT(pretty, ::testing::HasSubstr(R"("answer": {)"));

  const std::string yaml = to_yaml(collection);
  EXPECT_THAT(yaml, ::testing::HasSubstr("  weight: 1e16\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  note: |-\n    line one\n    line two\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  tags:\n  - 'true'\n  - '012'\n  - '1.5'\n  - yes\n  - ''\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  counts:\n    a: 1\n    b: 2\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  answer:\n    '200': OK\n"));
}

TEST(Writer, YamlLayoutOfValues) {
  struct Case {
    std::string_view value;
    std::string_view yaml;
  };
  for (const auto& [value, yaml] : std::initializer_list<Case>{
           {"null", "null\n"},
           {R"({"a": 1})", "a: 1\n"},
           {R"({"200": {"x": 1}})", "'200':\n  x: 1\n"},
           {R"(["yes", "on", "true", "12", "0x1F", "-0o7", "1.5", "1e3", ".inf", "007", "~", "Null", ""])",
            "- yes\n- on\n- 'true'\n- '12'\n- '0x1F'\n- '-0o7'\n- '1.5'\n- '1e3'\n- '.inf'\n- '007'\n- '~'\n- "
            "'Null'\n- "
            "''\n"},
           {R"({"a": [1, 2], "b": [], "c": {}})", "a:\n- 1\n- 2\nb: []\nc: {}\n"},
           {"[1.0, 1e16, 0.1, -0.0, 1e-7, -5, 18446744073709551615]",
            "- 1.0\n- 1e16\n- 0.1\n- -0.0\n- 1e-7\n- -5\n- 18446744073709551615\n"},
           {R"({"z": 1, "a": 2, "m": 3})", "z: 1\na: 2\nm: 3\n"},
           {R"([{"a": 1, "b": {"c": [2]}}, [3, 4], []])", "- a: 1\n  b:\n    c:\n    - 2\n- - 3\n  - 4\n- []\n"},
           {R"({"k": "a\nb\n"})", "k: |\n  a\n  b\n"},
           {R"({"k": "a\n\nb"})", "k: |-\n  a\n\n  b\n"},
           {R"({"k": "a\n\n"})", "k: |+\n  a\n\n...\n"},
           {R"(" lead\nx")", "|2-\n   lead\n  x\n"},
           {R"(["a: b", "- x", "#c", "x #c", "it's", "a:", "[x", "'q'", " s", "tab\tx", "trail \nx"])",
            "- 'a: b'\n- '- x'\n- '#c'\n- 'x #c'\n- it's\n- 'a:'\n- '[x'\n- '''q'''\n- ' s'\n- \"tab\\tx\"\n- \"trail "
            "\\nx\"\n"},
           {R"({"é": "ü, ß"})", "é: ü, ß\n"},
       }) {
    EXPECT_EQ(yaml_text(unwrap(json::parse(value))), yaml) << value;
  }
  EXPECT_EQ(yaml_text(json::Value(std::nan(""))), ".nan\n");
  const std::string long_key(129, 'k');
  EXPECT_EQ(yaml_text(json::Object{{long_key, 1}}), "? " + long_key + "\n: 1\n");
}

TEST(Writer, DebugNotation) {
  EXPECT_EQ(debug_notation(R"([null, true, 5, -3, 2.5, 1.0, "q\"", {"a": 1}, {}, []])"_json),
            R"(Array [Null, Bool(true), Number(5), Number(-3), Number(2.5), Number(1.0), String("q\""), )"
            R"(Object {"a": Number(1)}, Object {}, Array []])");
}

}  // namespace
}  // namespace tarnwhisk::record
