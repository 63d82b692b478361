// Reading records from in-memory JSON values: the same rules as text, without positions.

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/record/test_records.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

using testing::Item;

// Two things differ from text besides the position. Surplus sequence values are reported by the
// full length, as in 17 values for the 16 fields of Item, and not as trailing characters. The
// duplicate is still found because answer and reply are separate keys in the parsed object.
TEST(JsonValue, MessagesHaveNoPosition) {
  struct Case {
    std::string_view value;
    std::string_view error;
  };
  for (const auto& [value, error] : std::initializer_list<Case>{
           {R"({"id": "a"})", "(no error)"},
           {R"(["a"])", "(no error)"},
           {R"({"id": 7})", "invalid type: integer `7`, expected a string"},
           {R"({"id": "a", "priority": null})", "invalid type: null, expected u32"},
           {R"({"id": "a", "priority": -1})", "invalid value: integer `-1`, expected u32"},
           {R"({"id": "a", "priority": 5e9})", "invalid type: floating point `5000000000.0`, expected u32"},
           {R"({"note": "x"})", "missing field `id`"},
           {R"({"id": "a", "answer": null, "reply": "x"})", "duplicate field `answer`"},
           {R"("a")", "invalid type: string \"a\", expected struct Item"},
           {"[]", "invalid length 0, expected struct Item with 16 elements"},
           {R"(["a", null, 100, true, 0, 0, 1.0, [], null, {}, null, null, null, null, null, [], 1])",
            "invalid length 17, expected fewer elements in array"},
           {R"({"id": "a", "fire": ["m", "e", null, null]})", "invalid length 4, expected fewer elements in array"},
           {R"({"id": "a", "fire": ["m"]})", "invalid length 1, expected struct Fire with 3 elements"},
           {R"({"id": "a", "serve": 7})", "data did not match any variant of untagged enum Serve"},
           {R"({"id": "a", "reply": {"200": null}})", "Shortcut value must be a string, got: Null"},
           {R"({"id": "a", "unknown": {"any": [1, {}]}})", "(no error)"},
       }) {
    // Each text is parsed to a value first and unwrapped, so a row must be valid JSON, and its
    // failure can come only from reading the record.
    EXPECT_EQ(error_of(read_value<Item>(unwrap(json::parse(value)))), error) << value;
  }
  const auto failure = read_value<Item>(json::Value(nullptr));
  // The error is read next, so the test must stop here if the reading succeeded.
  ASSERT_FALSE(failure);
  EXPECT_EQ(failure.error().kind(), ErrorKind::Json);
  EXPECT_EQ(failure.error().text(), "invalid type: null, expected struct Item");
}

// One input is read by both ways and compared, then written and read again. Writing leaves out
// defaults, such as the empty behaviour, so the last check also shows that reading restores them.
TEST(JsonValue, ReadsTheSameAsText) {
  constexpr std::string_view text = R"({
    "id": "a", "priority": 7, "weight": 0.5, "tags": ["t"], "counts": {"b": 1, "a": 2}, "flags": {"x": true},
    "vars": {"z": 1, "a": [true, null]}, "fire": ["m", "e"], "serve": {"protocol": "rest", "behaviour": {}},
    "rule": {"one_of": ["x", "y"]}, "reply": {"404": "gone"}, "patches": [{"op": "add", "path": "/a", "value": {}}]
  })";
  const Item from_text = unwrap(read_json<Item>(text));
  EXPECT_EQ(unwrap(read_value<Item>(unwrap(json::parse(text)))), from_text);
  EXPECT_EQ(unwrap(read_value<Item>(to_value(from_text))), from_text);
}

TEST(JsonValue, DeepValuesFailInsteadOfOverflowing) {
  json::Value deep = json::Array();
  // Each pass wraps the value in one more array, so 200 passes around the first empty array make
  // 201 levels. The move hands the nested value on instead of copying it at each pass.
  for (int i = 0; i < 200; ++i) deep = json::Array({std::move(deep)});
  json::Object item{{"id", "a"}, {"vars", json::Object{{"v", deep}}}};
  // A value built in memory never met the depth limit of the text parser, so the record reader
  // must apply one itself.
  EXPECT_EQ(error_of(read_value<Item>(item)), "recursion limit exceeded");
}

}  // namespace
}  // namespace tarnwhisk::record
