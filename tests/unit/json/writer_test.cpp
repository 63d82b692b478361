/*
 * Checks the text that the JSON writer gives for numbers, strings and whole values. Numbers are
 * compared with fixed spellings and then sent through the reader and back. Strings and layouts are
 * compared with the exact bytes expected, both compact and indented.
 */
#include "json/writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "json/reader.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::json {
namespace {

TEST(FormatFloat, ShortestDigitsPositionalOnlyInTheMiddleRange) {
  // The cases sit on both sides of each switch of notation: 0.00001 is positional and the next
  // double below it has an exponent, as 9999999999999998.0 is positional and 1e16 is not. NaN and
  // infinity have no JSON spelling and become null.
  const std::pair<double, std::string_view> cases[] = {
      {1.0, "1.0"},
      {65.0, "65.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.00001, "0.00001"},
      {9.999999999999999e-6, "9.999999999999999e-6"},
      {1e-7, "1e-7"},
      {2.5e-7, "2.5e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e300, "1.5e+300"},
      {-1e100, "-1e+100"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::nan(""), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(format_float(number), text) << number;
}

// Every finite double comes back as the same bits, and as a float rather than an integer.
TEST(FormatFloat, RoundTripsThroughTheReader) {
  // The limits of each notation come with their neighbours, beside both zeros and the ends of the
  // normal and subnormal ranges.
  std::vector<double> numbers = {0.0,
                                 -0.0,
                                 1e-5,
                                 std::nextafter(1e-5, 0.0),
                                 1e16,
                                 std::nextafter(1e16, 0.0),
                                 std::numeric_limits<double>::denorm_min(),
                                 std::numeric_limits<double>::min(),
                                 std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                 std::numeric_limits<double>::max(),
                                 9007199254740993.0,
                                 0.30000000000000004};
  std::mt19937_64 random(20261228);
  while (numbers.size() < 200'000) {
    // Random bits reach all exponents, but an exponent field of all ones means infinity or NaN,
    // which would be written as null and could not come back.
    const double number = std::bit_cast<double>(random());
    if (std::isfinite(number)) numbers.push_back(number);
    // A whole number below 100,000 scaled by a power of two from -40 to 39 gives values of
    // ordinary size, which random bits seldom do.
    numbers.push_back(std::ldexp(static_cast<double>(random() % 100'000), static_cast<int>(random() % 80) - 40));
    // Below 2^52 the sign and exponent bits are all zero.
    numbers.push_back(std::bit_cast<double>(random() % (std::uint64_t{1} << 52)));  // Subnormal.
  }
  for (const double number : numbers) {
    const std::string text = to_string(Array{Value(number)});
    const Value back = unwrap(parse(text));
    ASSERT_TRUE(back.as_array()[0].is_double()) << text;
    // Compared as bits because -0.0 == 0.0 would hide a lost sign.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back.as_array()[0].get_double()), std::bit_cast<std::uint64_t>(number))
        << text;
  }
}

TEST(Write, EscapesOnlyWhatJsonRequires) {
  // The slash, the byte 0x7f and characters outside ASCII go out unchanged.
  EXPECT_EQ(quote("\"\\/\b\f\n\r\t\x01\x1f\x7f \u00e9\U0001F600"),
            "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f \u00e9\U0001F600\"");
  // The length is given because a string built from the literal alone would stop at the zero byte
  // and be empty.
  EXPECT_EQ(quote(std::string("\0", 1)), R"("\u0000")");
}

TEST(Write, CompactAndPrettyLayouts) {
  // The keys are out of alphabetical order to show that their order is kept, and
  // 18446744073709551615 is 2^64 - 1, which a signed 64-bit integer or a double could not hold
  // exactly.
  const Value value = R"({"b":[1,-2,18446744073709551615,1.5,true,null,{}],"a":{"x":[]},"c":"s"})"_json;
  EXPECT_EQ(to_string(value), R"({"b":[1,-2,18446744073709551615,1.5,true,null,{}],"a":{"x":[]},"c":"s"})");
  // Empty arrays and objects stay on one line even in the indented layout.
  EXPECT_EQ(to_pretty_string(value),
            "{\n"
            "  \"b\": [\n"
            "    1,\n"
            "    -2,\n"
            "    18446744073709551615,\n"
            "    1.5,\n"
            "    true,\n"
            "    null,\n"
            "    {}\n"
            "  ],\n"
            "  \"a\": {\n"
            "    \"x\": []\n"
            "  },\n"
            "  \"c\": \"s\"\n"
            "}");
  EXPECT_EQ(to_pretty_string(Value(2.0)), "2.0");
}

}  // namespace
}  // namespace tarnwhisk::json
