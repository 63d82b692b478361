/*
 * Checks how a text such as `250ms` becomes whole seconds plus nanoseconds, and which of two
 * messages a refused text gets. Both parsing functions are held to the same upper end, the longest
 * span that fits a signed 64-bit count of nanoseconds.
 */
#include "config/duration.h"

#include <string>
#include <string_view>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Space around the text and between number and unit is dropped, and a leading plus is allowed. The
// last three rows are the largest whole count in each unit: one more of any passes
// 9223372036.854775807 seconds and fails in the next test.
TEST(Duration, ReadsEveryUnit) {
  struct Case {
    std::string_view text;
    Duration duration;
  };
  const Case cases[] = {
      {" \u00a0250ms\t", {0, 250'000'000}},
      {"250 ms", {0, 250'000'000}},
      {"1s", {1, 0}},
      {"0s", {0, 0}},
      {"0us", {0, 0}},
      {"+5s", {5, 0}},
      {"1500ms", {1, 500'000'000}},
      {"2500000us", {2, 500'000'000}},
      {"007ms", {0, 7'000'000}},
      {"9223372036s", {9223372036, 0}},
      {"9223372036854ms", {9223372036, 854'000'000}},
      {"9223372036854775us", {9223372036, 854'775'000}},
  };
  for (const Case& c : cases) EXPECT_EQ(unwrap(parse_duration(c.text)), c.duration) << c.text;
}

// Text ending in a known unit but with an unusable number gets the short message, so `5Ms`, which
// ends in `s`, does too. Text with no known unit gets the format hint, quoting the trimmed text: `
// 10 ` is reported as `10`.
TEST(Duration, Failures) {
  const auto format = [](std::string_view text) {
    return fmt::format("Invalid duration format: {}. Expected format: '100ms', '1s', '500us'", text);
  };
  const auto number = [](std::string_view text) { return fmt::format("Invalid duration: {}", text); };
  struct Case {
    std::string_view text;
    std::string error;
  };
  const Case cases[] = {
      {"-5s", number("-5s")},
      {"+s", number("+s")},
      {"++5s", number("++5s")},
      {"18446744073709551616s", number("18446744073709551616s")},
      {"18446744073709551615s", number("18446744073709551615s")},
      {"18446744073709551615ms", number("18446744073709551615ms")},
      {"9223372037s", number("9223372037s")},
      {"9223372036855ms", number("9223372036855ms")},
      {"9223372036854776us", number("9223372036854776us")},
      {"1.5s", number("1.5s")},
      {"5Ms", number("5Ms")},
      {"5\u00b5s", number("5\u00b5s")},
      {"ms", number("ms")},
      {"s", number("s")},
      {"1 0s", number("1 0s")},
      {"10", format("10")},
      {"10m", format("10m")},
      {"5S", format("5S")},
      {"", format("")},
      {" \u2003 ", format("")},
      {" 10 ", format("10")},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(parse_duration(c.text)), c.error) << c.text;
}

TEST(Duration, ReachesTheLongestSpanATimerCounts) {
  EXPECT_EQ(unwrap(parse_duration_nanos("1500ms")), std::chrono::milliseconds(1500));
  EXPECT_EQ(unwrap(parse_duration_nanos("9223372036854775us")), std::chrono::microseconds(9223372036854775));
}

}  // namespace
}  // namespace tarnwhisk::config
