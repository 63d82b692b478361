// JSON values read with the text they are served as, from both syntaxes.

#include "record/node.h"

#include <string_view>
#include <utility>
#include <variant>

#include "json/reader.h"
#include "record/record.h"
#include "tests/unit/record/test_records.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

// An integer beyond 64 bits is the nearest float in the value, but keeps its digits in the text; every other number
// is written as the value writes it, and only such an integer gives a text of its own.
TEST(SpelledJson, KeepsTheDigitsOfIntegersBeyond64Bits) {
  struct Case {
    std::string_view json;
    std::string_view yaml;
    std::string_view text;
    bool wide = true;
  };
  const Case cases[] = {
      {"18446744073709551616", "18446744073709551616", "18446744073709551616"},
      {"-9223372036854775809", "-9223372036854775809", "-9223372036854775809"},
      {"123456789012345678901", "+123456789012345678901", "123456789012345678901"},
      {"-1234567890123456789012345678901234567890", "-1234567890123456789012345678901234567890",
       "-1234567890123456789012345678901234567890"},
      {R"({"f":123456789012345678901,"g":[1.5,1E2,-1,18446744073709551615,"x"]})",
       "{f: 123456789012345678901, g: [1.5, 1e2, -1, 18446744073709551615, x]}",
       R"({"f":123456789012345678901,"g":[1.5,100.0,-1,18446744073709551615,"x"]})"},
      // A repeated key keeps its first place and its last value.
      {R"({"a":123456789012345678901,"b":2,"a":[123456789012345678902]})",
       "{a: 123456789012345678901, b: 2, a: [123456789012345678902]}", R"({"a":[123456789012345678902],"b":2})"},
      {"18446744073709551615", "18446744073709551615", "18446744073709551615", false},
      {"-9223372036854775808", "-9223372036854775808", "-9223372036854775808", false},
      {"123456789012345678901e0", "123456789012345678901e0", "1.2345678901234568e+20", false},
      {"123456789012345678901.0", "123456789012345678901.0", "1.2345678901234568e+20", false},
      {"-0", "-0.0", "-0.0", false},
  };
  for (const Case& c : cases) {
    const json::Value value = unwrap(json::parse(c.json));
    for (const auto& read : {read_json<SpelledJson>(c.json), read_yaml<SpelledJson>(c.yaml)}) {
      const SpelledJson spelled = unwrap(read);
      EXPECT_EQ(spelled.value, value) << c.json;
      EXPECT_EQ(spelled.text(), c.text) << c.json;
      EXPECT_EQ(spelled.wide_text.empty(), !c.wide) << c.json;
    }
  }
}

// Inside a one-of, which is read from a buffer, such an integer is an integer for its messages and a number for a
// float field or a JSON value, in both syntaxes.
TEST(SpelledJson, ABufferedWideIntegerIsStillANumber) {
  using testing::Override;
  using Kind = decltype(testing::Rule::kind);
  const Override floor{testing::Rule{Kind(std::in_place_index<1>, testing::Range{.min = 123456789012345678901.0})}};
  const Override constant{testing::Rule{Kind(std::in_place_index<3>, json::Value(-123456789012345678901.0))}};
  EXPECT_EQ(unwrap(read_json<Override>(R"({"float": {"min": 123456789012345678901}})")), floor);
  EXPECT_EQ(unwrap(read_yaml<Override>("float: {min: 123456789012345678901}")), floor);
  EXPECT_EQ(unwrap(read_json<Override>(R"({"constant": -123456789012345678901})")), constant);
  EXPECT_EQ(unwrap(read_yaml<Override>("constant: -123456789012345678901")), constant);
}

}  // namespace
}  // namespace tarnwhisk::record
