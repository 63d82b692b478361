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

// A record with nothing to write comes out as `{}` in both formats. In YAML it is followed by a
// line end.
TEST(Writer, LeavesOutWhatTheTableSays) {
  EXPECT_EQ(to_pretty_json(Collection{}), "{}");
  EXPECT_EQ(to_yaml(Collection{}), "{}\n");
  // Only `id` is set here, yet `weight` is written too with its 1.0, while the unset optionals and
  // empty lists are left out.
  const Item plain{.id = "a"};
  EXPECT_EQ(to_pretty_json(plain), "{\n  \"id\": \"a\",\n  \"weight\": 1.0\n}");
  EXPECT_EQ(to_yaml(plain), "id: a\nweight: 1.0\n");

  // For optionals, presence decides and not the value: 0, false and empty maps are written once
  // set. `tags` and `flags`, which are merely empty, stay out.
  Item item{.id = "a", .priority = 0, .enabled = false, .counts = support::SortedMap<std::uint64_t>{}};
  item.vars = json::Object{};
  item.serve = testing::Serve{testing::Explicit{.protocol = "rest"}};
  item.answer = testing::Answer{"text"};
  EXPECT_EQ(json::to_string(to_value(item)),
            R"({"id":"a","priority":0,"enabled":false,"weight":1.0,"counts":{},"vars":{},)"
            R"("serve":{"protocol":"rest"},"answer":"text"})");
  // With every member at its default, `behaviour` was missing above. One changed member brings
  // back the whole object, including the two that are still false.
  item.serve = testing::Serve{testing::Explicit{.protocol = "rest", .behaviour = {.replica_lag = 3}}};
  EXPECT_EQ(json::to_string(*json::find(to_value(item), "serve")),
            R"({"protocol":"rest","behaviour":{"conditional":false,"soft_delete":false,"replica_lag":3}})");
}

TEST(Writer, OutputsReadBackToTheSameRecord) {
  // `fire` and `behaviour` are given as arrays and read by position, so `[false, true]` sets
  // `conditional` and `soft_delete`.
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
  // The input says `reply`, but the field is written as `answer`. The other item's answer is a
  // plain string, so this brace can only come from the renamed one.
  EXPECT_THAT(pretty, ::testing::HasSubstr(R"("answer": {)"));

  const std::string yaml = to_yaml(collection);
  EXPECT_THAT(yaml, ::testing::HasSubstr("  weight: 1e16\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  note: |-\n    line one\n    line two\n"));
  // Texts that look like a boolean or a number are quoted, as is the empty one. `yes` needs no
  // quotes because the reader takes it as text.
  EXPECT_THAT(yaml, ::testing::HasSubstr("  tags:\n  - 'true'\n  - '012'\n  - '1.5'\n  - yes\n  - ''\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  counts:\n    a: 1\n    b: 2\n"));
  EXPECT_THAT(yaml, ::testing::HasSubstr("  answer:\n    '200': OK\n"));
}

TEST(Writer, DebugNotation) {
  // Error messages use this notation too, for instance `got: Number(5)` for a refused shortcut
  // value. A float keeps its fraction, so 1.0 and 1 stay distinct.
  EXPECT_EQ(debug_notation(R"([null, true, 5, -3, 2.5, 1.0, "q\"", {"a": 1}, {}, []])"_json),
            R"(Array [Null, Bool(true), Number(5), Number(-3), Number(2.5), Number(1.0), String("q\""), )"
            R"(Object {"a": Number(1)}, Object {}, Array []])");
}

}  // namespace
}  // namespace tarnwhisk::record
