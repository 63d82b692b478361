/*
 * Checks the JSON parser: the wording and position of its errors, the depth it accepts, the kind
 * each number becomes, and how it decodes strings and repeated keys. Most tests hand a literal
 * text to parse and compare the value or the error. The last one reads a file of cases from a
 * folder named by an environment variable, and also holds the writer and the scanner's skipping to
 * the parser's verdict.
 */
#include "json/reader.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "json/scanner.h"
#include "json/writer.h"
#include "support/base64.h"
#include "support/files.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::json {
namespace {

// With no inner text this gives empty arrays, so the depth equals the number of opening brackets.
std::string nested(int depth, std::string_view inner = "") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

struct SyntaxCase {
  std::string_view text;
  std::string_view error;
};

TEST(Parse, SyntaxErrorsNameTheLineAndByteColumn) {
  const SyntaxCase cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n  ", "EOF while parsing a value at line 2 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {"[nul", "EOF while parsing a value at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1\n", "EOF while parsing a list at line 2 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[\"\u00e9\"1]", "expected `,` or `]` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[nulL]", "expected ident at line 1 column 5"},
      {"[+5]", "expected value at line 1 column 2"},
      {"['a']", "expected value at line 1 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f{}", "expected value at line 1 column 1"},
      {"[/**/1]", "expected value at line 1 column 2"},
      {R"(["\x"])", "invalid escape at line 1 column 4"},
      {R"(["\u12g4"])", "invalid escape at line 1 column 7"},
      {"[010]", "invalid number at line 1 column 3"},
      {"[1.]", "invalid number at line 1 column 4"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[1e+]", "invalid number at line 1 column 5"},
      {"[1e400]", "number out of range at line 1 column 6"},
      {"[\"a\tb\"]", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"{a:1}", "key must be a string at line 1 column 2"},
      {R"({"a":1,2:1})", "key must be a string at line 1 column 8"},
      {R"(["\udc00"])", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"(["\ud83d\u0041"])", "lone leading surrogate in hex escape at line 1 column 14"},
      {R"(["\ud83d"])", "unexpected end of hex escape at line 1 column 9"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,\n}", "trailing comma at line 2 column 1"},
      {"[1]x", "trailing characters at line 1 column 4"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(parse(text)), error) << text;
  // The bracket that opens level 128 is refused at once, in its own column, before any closing
  // bracket is read.
  EXPECT_EQ(error_of(parse(nested(128))), "recursion limit exceeded at line 1 column 128");
}

TEST(Parse, JsonErrorsDisplayUnchanged) {
  const auto result = parse("[1,]");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ErrorKind::Json);
  // Wrapping the error in another one must not add a prefix to its text.
  EXPECT_EQ(TarnwhiskError::msg(result.error()).display(), "trailing comma at line 1 column 4");
}

TEST(Parse, NestsUpTo127Levels) {
  EXPECT_EQ(unwrap(parse(nested(127, "7"))).as_array().size(), 1);
  // Arrays and objects share one count: 126 arrays and the object make 127 levels, so the inner
  // array is the 128th. It opens six bytes after column 126, in column 132.
  EXPECT_EQ(error_of(parse(std::string(126, '[') + R"({"a":[]})" + std::string(126, ']'))),
            "recursion limit exceeded at line 1 column 132");
}

TEST(Parse, KeepsIntegerKindsApart) {
  // Integers outside the signed and unsigned 64-bit ranges become doubles. -0 does too, since an
  // integer cannot keep its sign. A zero stays zero whatever its exponent, and 1e-400 sinks to
  // zero, while 1e400 is an error in the table above.
  const Value value =
      unwrap(parse("[0, -1, 18446744073709551615, -9223372036854775808, 18446744073709551616,"
                   " -9223372036854775809, -0, 1e2, 1.5, 1e-400, 0e999999999999, 0.000e+99999999999999999999, "
                   "-1e-99999999999999999999]"));
  const Array& numbers = value.as_array();
  // Zero fits both integer kinds, so either one is accepted.
  EXPECT_TRUE(numbers[0].is_int64() || numbers[0].is_uint64());
  EXPECT_EQ(numbers[1], Value(-1));
  EXPECT_EQ(numbers[2], Value(UINT64_MAX));
  EXPECT_EQ(numbers[3], Value(INT64_MIN));
  EXPECT_EQ(numbers[4], Value(18446744073709551616.0));
  EXPECT_EQ(numbers[5], Value(-9223372036854775809.0));
  ASSERT_TRUE(numbers[6].is_double());
  // 0.0 and -0.0 compare equal, so only the sign bit can tell them apart.
  EXPECT_TRUE(std::signbit(numbers[6].get_double()));
  EXPECT_EQ(numbers[7], Value(100.0));
  EXPECT_EQ(numbers[8], Value(1.5));
  EXPECT_EQ(numbers[9], Value(0.0));
  EXPECT_EQ(numbers[10], Value(0.0));
  EXPECT_EQ(numbers[11], Value(0.0));
  EXPECT_EQ(numbers[12], Value(-0.0));
}

TEST(Parse, DecodesStrings) {
  // The two surrogates join into one character: 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. The last
  // string is given a length because a plain literal would end at its null byte.
  EXPECT_EQ(unwrap(parse(R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "\u0041\u0000"])")),
            Value({"\"\\/\b\f\n\r\t", "\u00e9\U0001F600", std::string("A\0", 2)}));
}

TEST(Parse, RepeatedKeyKeepsFirstPlaceAndLastValue) {
  const Value value = unwrap(parse(R"({"a":1,"b":2,"\u0061":{"c":3}})"));
  const Object& object = value.as_object();
  ASSERT_EQ(object.size(), 2);
  EXPECT_EQ(object.begin()->key(), "a");
  EXPECT_EQ(object.begin()->value(), unwrap(parse(R"({"c":3})")));
}

// The cases of a public conformance suite: each either must be accepted, must be refused, or may go either way but
// must not crash or hang (among them values nested 100,000 deep).
TEST(Parse, DecidesEachConformanceCase) {
  const char* folder = std::getenv("TARNWHISK_TEST_DATA");
  if (!folder) GTEST_SKIP() << "TARNWHISK_TEST_DATA is not set; the conformance cases were skipped";
  const Value cases = unwrap(parse(unwrap(support::read_text_file(support::Path(folder) / "json-parsing-cases.json"))));
  // Guards against an empty or shortened file, with which the loop below would pass while checking
  // little or nothing.
  ASSERT_GT(cases.as_array().size(), 300);
  for (const Value& entry : cases.as_array()) {
    const std::string name(*as_string(find(entry, "name")));
    const std::string_view expect = *as_string(find(entry, "expect"));
    // Base64 lets a case hold bytes that a JSON string cannot carry, such as invalid UTF-8.
    const std::string text = unwrap(support::base64_decode(*as_string(find(entry, "base64"))));
    const Result<Value> result = parse(text);
    if (expect == "accept") {
      EXPECT_TRUE(result) << name << ": " << error_of(result);
      // What was accepted must also survive being written and read again unchanged.
      if (result) EXPECT_EQ(unwrap(parse(to_string(*result))), *result) << name;
    } else if (expect == "reject") {
      EXPECT_FALSE(result) << name;
    }
    // This holds whatever the case expects: a refusal must say where it happened.
    if (!result) EXPECT_TRUE(result.error().text().contains(" at line ")) << name;
    // Skipping, which has no depth limit, must cope with the same text, and take what reading takes.
    Scanner scanner(text);
    const bool skipped = scanner.skip_value() && scanner.finish();
    // Checked in one direction only, because skipping may also take a text that parse refuses,
    // such as one nested deeper than 127 levels.
    if (result) EXPECT_TRUE(skipped) << name;
  }
}

}  // namespace
}  // namespace tarnwhisk::json
