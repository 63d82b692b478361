// Unsigned fields from every source: a number is taken only when it is a whole number that fits, and a refusal shows
// it as it was written.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "json/writer.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::record {
namespace {

// What a reading gave: the number, or the failure's text.
template <typename T>
std::string outcome(const Result<T>& read) {
  // Putting the failure's text and the number into one string lets a table hold both kinds of
  // result in a single column.
  if (!read) return read.error().text();
  return std::to_string(*read);
}

// The bare number is the whole document here, so the reader for T is tried without a record around
// it.
template <typename T>
std::string from_yaml(std::string_view text) {
  return outcome(read_yaml<T>(text));
}

template <typename T>
std::string from_json(std::string_view text) {
  return outcome(read_json<T>(text));
}

// Takes a built value and not a text, which allows numbers that JSON text cannot write, such as
// NaN.
template <typename T>
std::string from_value(const json::Value& value) {
  return outcome(read_value<T>(value));
}

// The rows sit at the edges of the types: 65535 is the largest u16, 4294967296 is one past u32,
// and 18446744073709551616 is one past u64. The last is still called an integer and shown with all
// its digits, though no 64-bit type holds it. From YAML, -1 is an invalid type.
TEST(Unsigned, WholeNumbersThatFitAreTakenAndOthersRefusedAsWritten) {
  struct Case {
    std::string_view text;
    // The expected outcome for each width: either the number in decimal or the full message, which
    // differs in the type it names.
    std::string_view u16, u32, u64;
  };
  const Case cases[] = {
      {"0", "0", "0", "0"},
      {"65535", "65535", "65535", "65535"},
      {"-1", "invalid type: integer `-1`, expected u16", "invalid type: integer `-1`, expected u32",
       "invalid type: integer `-1`, expected u64"},
      {"1.5", "invalid type: floating point `1.5`, expected u16", "invalid type: floating point `1.5`, expected u32",
       "invalid type: floating point `1.5`, expected u64"},
      {".nan", "invalid type: floating point `NaN`, expected u16", "invalid type: floating point `NaN`, expected u32",
       "invalid type: floating point `NaN`, expected u64"},
      {".inf", "invalid type: floating point `inf`, expected u16", "invalid type: floating point `inf`, expected u32",
       "invalid type: floating point `inf`, expected u64"},
      {"-.inf", "invalid type: floating point `-inf`, expected u16",
       "invalid type: floating point `-inf`, expected u32", "invalid type: floating point `-inf`, expected u64"},
      {"4294967296", "invalid value: integer `4294967296`, expected u16",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {"9007199254740992", "invalid value: integer `9007199254740992`, expected u16",
       "invalid value: integer `9007199254740992`, expected u32", "9007199254740992"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected u16",
       "invalid value: integer `18446744073709551615`, expected u32", "18446744073709551615"},
      {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u16",
       "invalid value: integer `18446744073709551616`, expected u32",
       "invalid value: integer `18446744073709551616`, expected u64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_yaml<std::uint16_t>(c.text), c.u16) << c.text;
    EXPECT_EQ(from_yaml<std::uint32_t>(c.text), c.u32) << c.text;
    EXPECT_EQ(from_yaml<std::uint64_t>(c.text), c.u64) << c.text;
    // Usize must accept and refuse the same texts as u64. Only success is compared, because its
    // messages name another type.
    EXPECT_EQ(read_yaml<Usize>(c.text).has_value(), read_yaml<std::uint64_t>(c.text).has_value()) << c.text;
  }
}

// JSON has no NaN or infinity, reads a negative number as a value (not a kind) out of range, and takes an integer
// beyond 64 bits as the float it reads.
TEST(Unsigned, JsonTextAndValuesFollowTheSameRule) {
  struct Case {
    std::string_view text;
    std::string_view u32, u64;
  };
  const Case cases[] = {
      {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2",
       "invalid value: integer `-1`, expected u64 at line 1 column 2"},
      {"1.5", "invalid type: floating point `1.5`, expected u32 at line 1 column 3",
       "invalid type: floating point `1.5`, expected u64 at line 1 column 3"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10", "4294967296"},
      {"9007199254740992", "invalid value: integer `9007199254740992`, expected u32 at line 1 column 16",
       "9007199254740992"},
      {"18446744073709551616",
       "invalid type: floating point `18446744073709552000.0`, expected u32 at line 1 column 20",
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(from_json<std::uint32_t>(c.text), c.u32) << c.text;
    EXPECT_EQ(from_json<std::uint64_t>(c.text), c.u64) << c.text;
  }

  // Values as a JavaScript caller hands them over: every number that is no safe integer is a float.
  struct ValueCase {
    json::Value value;
    std::string_view u32;
  };
  // A float is refused even when it is whole, as 9007199254740992.0 shows; what counts is how the
  // value is held, not what it equals. The shift starts from a 64-bit one because shifting a
  // 32-bit int by 32 is undefined. The last row is the largest u32 and the only one accepted.
  const ValueCase values[] = {
      {json::Value(std::numeric_limits<double>::quiet_NaN()), "invalid type: floating point `NaN`, expected u32"},
      {json::Value(INFINITY), "invalid type: floating point `inf`, expected u32"},
      {json::Value(-INFINITY), "invalid type: floating point `-inf`, expected u32"},
      {json::Value(std::int64_t{-1}), "invalid value: integer `-1`, expected u32"},
      {json::Value(1.5), "invalid type: floating point `1.5`, expected u32"},
      {json::Value(std::uint64_t{1} << 32), "invalid value: integer `4294967296`, expected u32"},
      {json::Value(9007199254740992.0), "invalid type: floating point `9007199254740992.0`, expected u32"},
      {json::Value(18446744073709551616.0), "invalid type: floating point `18446744073709552000.0`, expected u32"},
      {json::Value(std::uint64_t{4294967295}), "4294967295"},
  };
  for (const ValueCase& c : values) EXPECT_EQ(from_value<std::uint32_t>(c.value), c.u32) << json::to_string(c.value);
}

}  // namespace
}  // namespace tarnwhisk::record
