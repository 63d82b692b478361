/*
 * Checks number parsing, decimal formatting and saturating arithmetic at the edges of their types.
 * Parsing yields nullopt for text that is not entirely a number, while the saturating functions
 * clamp to the nearest limit.
 */
#include "support/number.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(Number, ParsesWholeTextsOnly) {
  EXPECT_EQ(parse_integer<int>("42"), 42);
  EXPECT_EQ(parse_integer<int>("+42"), 42);
  EXPECT_EQ(parse_integer<int>("-42"), -42);
  EXPECT_EQ(parse_integer<unsigned>("-1"), std::nullopt);
  // One leading plus is accepted, but it may not be followed by another sign.
  EXPECT_EQ(parse_integer<int>("+-1"), std::nullopt);
  EXPECT_EQ(parse_integer<int>("4 "), std::nullopt);
  EXPECT_EQ(parse_integer<int>(""), std::nullopt);
  // 256 is one past the largest uint8_t and is refused, not wrapped to 0.
  EXPECT_EQ(parse_integer<std::uint8_t>("256"), std::nullopt);
  EXPECT_EQ(parse_integer<int>("ff", 16), 255);

  EXPECT_EQ(parse_float("1.5"), 1.5);
  EXPECT_EQ(parse_float("+1."), 1.0);
  EXPECT_EQ(parse_float(".5e3"), 500.0);
  EXPECT_EQ(parse_float("-INF"), -std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(*parse_float("nan")));
  EXPECT_EQ(parse_float("nan(1)"), std::nullopt);
  // Unlike an integer out of range, a float too large becomes infinity and one too small becomes
  // zero.
  EXPECT_EQ(parse_float("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_float("-1e400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_float("1e-400"), 0.0);
  EXPECT_EQ(parse_float("0.0001e-99999999999999"), 0.0);
  EXPECT_EQ(parse_float("1.5x"), std::nullopt);
  EXPECT_EQ(parse_float("0x10"), std::nullopt);
}

TEST(Number, FormatsTheShortestDigitsWithoutAnExponent) {
  const std::pair<double, std::string_view> cases[] = {
      {12.0, "12"},           {0.1, "0.1"}, {-2.5, "-2.5"},        {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"}, {-0.0, "-0"}, {std::nan(""), "NaN"}, {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const auto& [number, text] : cases) EXPECT_EQ(format_decimal(number), text);
  // The float needs its own shortest digits: widened to double first, 0.1F would print as
  // 0.10000000149011612.
  EXPECT_EQ(format_decimal(0.1F), "0.1");
}

TEST(Number, SaturatesInsteadOfOverflowing) {
  EXPECT_EQ(saturating_cast<std::int8_t>(300.7), 127);
  EXPECT_EQ(saturating_cast<std::int8_t>(-1e9), -128);
  EXPECT_EQ(saturating_cast<int>(-2.9), -2);
  EXPECT_EQ(saturating_cast<int>(std::nan("")), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(-5), 0);
  EXPECT_EQ(saturating_cast<std::uint8_t>(999), 255);
  EXPECT_EQ(saturating_add<std::int64_t>(INT64_MAX, 1), INT64_MAX);
  EXPECT_EQ(saturating_sub<std::uint64_t>(1, 2), 0);
  // The true product is -2^32, below INT32_MIN. With both factors negative it is +2^32, so the
  // clamp goes to the other end.
  EXPECT_EQ(saturating_mul<std::int32_t>(-65536, 65536), INT32_MIN);
  EXPECT_EQ(saturating_mul<std::int32_t>(-65536, -65536), INT32_MAX);
}

}  // namespace
}  // namespace tarnwhisk::support
