/*
 * Checks how template values convert to and from JSON, how maps treat repeated keys and how values
 * print. Values are built directly, from JSON or by rendering a literal.
 */
#include "jinja/value.h"

#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

TEST(Values, ConvertToJsonAndBack) {
  const json::Value document =
      R"({"small": 9223372036854775807, "large": 9223372036854775808, "negative": -5, "whole": 2.0,
          "nested": [[{"a": [1, {"b": null}]}], true, "text"]})"_json;
  const Value value = from_json(document);
  EXPECT_EQ(value.as_map().find("whole")->kind(), Value::Kind::Float);
  EXPECT_EQ(value.as_map().find("large")->kind(), Value::Kind::Integer);
  const json::Value back = to_json(value);
  EXPECT_EQ(back, document);
  // The kind must survive, not just the amount: 2.0 stays a double, and 2^63, one past the signed
  // range, returns as unsigned.
  EXPECT_TRUE(back.at("whole").is_double());
  EXPECT_EQ(back.at("large").as_uint64(), 9223372036854775808u);
}

TEST(Values, WhatJsonCannotHoldBecomesNull) {
  // 2^64 is the first integer too large for JSON's unsigned 64-bit kind; one less still converts,
  // as checked below.
  const Integer beyond = Integer{1} << 64;
  const Value values[] = {Value(Undefined{}), Value(),       Value(std::nan("")),
                          Value(1.0 / 0.0),   Value(beyond), Value(-beyond)};
  for (const Value& value : values) EXPECT_TRUE(to_json(value).is_null()) << value.printed();
  EXPECT_EQ(to_json(Value(INT64_MIN)), json::Value(INT64_MIN));
  EXPECT_EQ(to_json(Value(beyond - 1)), json::Value(UINT64_MAX));
}

TEST(Values, LaterKeysReplaceEarlierOnesInPlace) {
  std::vector<Map::Entry> entries;
  // Each key occurs twice: "0" gets 0 and then 20, "19" gets 19 and then 39.
  for (int key = 0; key < 40; ++key) entries.emplace_back(std::to_string(key % 20), Value(key));
  const Value map = Value::map(std::move(entries));
  ASSERT_EQ(map.as_map().size(), 20u);
  EXPECT_EQ(map.as_map().entries()[0].first, "0");
  EXPECT_EQ(map.as_map().find("0")->as_integer(), 20);
  EXPECT_EQ(map.as_map().find("19")->as_integer(), 39);
  // Map keys are text, so the integer 1 and '1' collide.
  EXPECT_EQ(outcome_of(render("{{ {1: 'a', '1': 'b'} }}")), R"({"1":"b"})");
}

TEST(Values, PrintLikeCompactJson) {
  EXPECT_EQ(
      outcome_of(render("{{ x }}|{{ y }}|{{ z }}", R"({"x": {"k": [1, 2.5, "s", null, true]}, "y": 1e300, "z": 0.1})")),
      R"({"k":[1,2.5,"s",null,true]}|1e+300|0.1)");
  EXPECT_EQ(Value(std::nan("")).printed(), "NaN");
  EXPECT_EQ(Value(-1.0 / 0.0).printed(), "-inf");
  // The lowest value has no positive counterpart, so printing it by negating first would overflow.
  EXPECT_EQ(integer_text(std::numeric_limits<Integer>::min()), "-170141183460469231731687303715884105728");
}

}  // namespace
}  // namespace tarnwhisk::jinja
