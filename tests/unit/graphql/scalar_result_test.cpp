// A resolver's leaf values as the built-in scalars coerce them, against what the reference client library gives for
// the same values.

#include "graphql/scalar_result.h"

#include <cmath>
#include <tuple>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"

namespace tarnwhisk::graphql {
namespace {

// One row: a value, the scalar it is handed to, and the one text that must come out, whether a
// value or an error.
struct Case {
  std::string_view type;
  std::string_view value;   // JSON text.
  // A string answer keeps its JSON quotes, which separates the String result "2" from the Int
  // result 2.
  std::string_view answer;  // JSON text of the coerced value, or the field error's message.
};

// Strings are read as numbers by loose rules for Int: surrounding white space goes, including the
// no-break and em spaces, hexadecimal and exponents count, and a blank " " gives 0. The empty
// string and a signed hexadecimal are refused. Int also has two distinct errors, one for values
// that are not whole, such as 1.5, and one for whole values outside 32 bits: -2147483648 passes,
// 2147483648 does not.
TEST(ScalarResultTest, CoercesAsTheReferenceDoes) {
  // Numbers turn into strings in plain digits up to below 1e21 and down to 0.000001; beyond that
  // an exponent appears, as in 1e+21 and 1e-7. Boolean takes numbers by whether they are zero but
  // refuses strings, even "true". ID takes 7.0 as "7" and refuses 7.5. In error messages, nested
  // values are written two levels deep, with [Array] or [Object] for the third, and a list of 12
  // shows 10 items and a count of the other 2.
  const std::vector<Case> cases = {
      {"Int", "5", "5"},
      {"Int", "5.0", "5"},
      {"Int", R"("5")", "5"},
      {"Int", R"(" 7\n")", "7"},
      {"Int", R"("\u00a012\u2003")", "12"},
      {"Int", R"("0x10")", "16"},
      {"Int", R"("1e3")", "1000"},
      {"Int", R"(".5e1")", "5"},
      {"Int", R"(" ")", "0"},
      {"Int", "true", "1"},
      {"Int", "false", "0"},
      {"Int", "-2147483648", "-2147483648"},
      {"Int", R"("abc")", R"(Int cannot represent non-integer value: "abc")"},
      {"Int", R"("")", R"(Int cannot represent non-integer value: "")"},
      {"Int", R"("-0x10")", R"(Int cannot represent non-integer value: "-0x10")"},
      {"Int", "1.5", "Int cannot represent non-integer value: 1.5"},
      {"Int", "3000000000", "Int cannot represent non 32-bit signed integer value: 3000000000"},
      {"Int", "2147483648", "Int cannot represent non 32-bit signed integer value: 2147483648"},
      {"Int", "1e300", "Int cannot represent non 32-bit signed integer value: 1e+300"},
      {"Int", "[1,2]", "Int cannot represent non-integer value: [1, 2]"},
      {"Int", R"({"a":1})", "Int cannot represent non-integer value: { a: 1 }"},
      {"Float", "1.5", "1.5"},
      {"Float", "2", "2"},
      {"Float", R"("1.5")", "1.5"},
      {"Float", R"("+1e3")", "1000.0"},
      {"Float", "true", "1"},
      {"Float", R"("high")", R"(Float cannot represent non numeric value: "high")"},
      {"Float", R"("Infinity")", R"(Float cannot represent non numeric value: "Infinity")"},
      {"Float", R"("1e400")", R"(Float cannot represent non numeric value: "1e400")"},
      {"Float", "[]", "Float cannot represent non numeric value: []"},
      {"String", R"("a")", R"("a")"},
      {"String", "2", R"("2")"},
      {"String", "1.5", R"("1.5")"},
      {"String", "1e21", R"("1e+21")"},
      {"String", "1e-7", R"("1e-7")"},
      {"String", "0.000001", R"("0.000001")"},
      {"String", "123456789012345680000", R"("123456789012345680000")"},
      {"String", "-0.5", R"("-0.5")"},
      {"String", "true", R"("true")"},
      {"String", "[1]", "String cannot represent value: [1]"},
      {"String", R"({"a":{"b":{"c":1}}})", "String cannot represent value: { a: { b: [Object] } }"},
      {"String", "[1,2,3,4,5,6,7,8,9,10,11,12]",
       "String cannot represent value: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ... 2 more items]"},
      {"String", "[[[1]]]", "String cannot represent value: [[[Array]]]"},
      {"String", "{}", "String cannot represent value: {}"},
      {"Boolean", "true", "true"},
      {"Boolean", "0", "false"},
      {"Boolean", "2.5", "true"},
      {"Boolean", R"("yes")", R"(Boolean cannot represent a non boolean value: "yes")"},
      {"Boolean", R"("true")", R"(Boolean cannot represent a non boolean value: "true")"},
      {"ID", R"("x")", R"("x")"},
      {"ID", "7", R"("7")"},
      {"ID", "7.0", R"("7")"},
      {"ID", "1e21", R"("1e+21")"},
      {"ID", "7.5", "ID cannot represent value: 7.5"},
      {"ID", "true", "ID cannot represent value: true"},
      // A scalar of the schema's own takes anything.
      {"JSON", R"({"a":[1,"b"]})", R"({"a":[1,"b"]})"},
  };
  for (const auto& [type, value, answer] : cases) {
    // The row's text must be valid JSON, since the parse result is dereferenced unchecked.
    const Result<json::Value> coerced = scalar_result(type, *json::parse(value));
    // One comparison serves both outcomes: a row that expects an error but gets a value fails with
    // that value shown.
    EXPECT_EQ(coerced ? json::to_string(*coerced) : coerced.error().text(), answer) << type << " " << value;
  }
}

// A double that no JSON text holds, as a value made in the program may: no scalar takes it, as none takes NaN.
TEST(ScalarResultTest, NoScalarTakesNaNOrAnInfinity) {
  // Int reports an infinity as a non-integer, not as a number outside 32 bits. Boolean refuses it
  // too, although other nonzero numbers such as 2.5 count as true.
  const std::vector<std::tuple<std::string_view, double, std::string_view>> cases = {
      {"Float", NAN, "Float cannot represent non numeric value: NaN"},
      {"Float", INFINITY, "Float cannot represent non numeric value: Infinity"},
      {"Int", -INFINITY, "Int cannot represent non-integer value: -Infinity"},
      {"String", NAN, "String cannot represent value: NaN"},
      {"Boolean", INFINITY, "Boolean cannot represent a non boolean value: Infinity"},
      {"ID", INFINITY, "ID cannot represent value: Infinity"},
  };
  for (const auto& [type, number, message] : cases) {
    // The value is built straight from the double, as the parser has no text to read it from.
    const Result<json::Value> coerced = scalar_result(type, json::Value(number));
    EXPECT_EQ(coerced ? json::to_string(*coerced) : coerced.error().text(), message) << type << " " << number;
  }
}

}  // namespace
}  // namespace tarnwhisk::graphql
