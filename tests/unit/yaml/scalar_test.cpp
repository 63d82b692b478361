/*
 * Checks how a scalar's text, style and tag decide its value. resolve_plain looks at bare text,
 * while resolve takes a whole event with its quotes and tag, which scalar_of obtains by parsing a
 * text of one node. describe puts either an event or a resolved value into words, so the tables
 * compare kind and value in one string.
 */
#include "yaml/scalar.h"

#include <string>

#include "tests/unit/testing/testing.h"
#include "yaml/document.h"

namespace tarnwhisk::yaml {
namespace {

// The scalar that `text` holds as its one node.
Event scalar_of(std::string_view text) {
  const Document document = parse_document(text);
  // A collection has at least a start and an end event, so a count of one leaves just a scalar.
  // Throwing makes a mistyped case fail instead of testing the wrong event.
  if (document.error || document.events.size() != 1) throw std::runtime_error("not one scalar");
  return document.events[0];
}

TEST(Scalar, ResolvesPlainScalars) {
  struct Case {
    std::string_view text;
    std::string_view found;
  };
  // Spellings are narrow: NULL is null but nULL is text, as are yes and off. Base prefixes are
  // lowercase and follow the sign, so -0x1F is -31 while 0x-1 is text. Leading zeros make 007
  // text, yet 007.5 is a float. Integers go on past 64 bits, whereas 1e400, too large for a
  // double, stays text.
  const Case cases[] = {
      {"", "unit value"},
      {"~", "unit value"},
      {"NULL", "unit value"},
      {"nULL", "string \"nULL\""},
      {"True", "boolean `true`"},
      {"FALSE", "boolean `false`"},
      {"yes", "string \"yes\""},
      {"off", "string \"off\""},
      {"7", "integer `7`"},
      {"+7", "integer `7`"},
      {"-0", "integer `0`"},
      {"0x1F", "integer `31`"},
      {"-0x1F", "integer `-31`"},
      {"+0o17", "integer `15`"},
      {"0b101", "integer `5`"},
      {"0x-1", "string \"0x-1\""},
      {"0X1F", "string \"0X1F\""},
      {"007", "string \"007\""},
      {"-007", "string \"-007\""},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"18446744073709551616", "integer `18446744073709551616`"},
      {"-170141183460469231731687303715884105728", "integer `-170141183460469231731687303715884105728`"},
      {"1e40", "floating point `10000000000000000000000000000000000000000.0`"},
      {"100.0", "floating point `100.0`"},
      {"1e3", "floating point `1000.0`"},
      {"007.5", "floating point `7.5`"},
      {".5", "floating point `0.5`"},
      {"-.inf", "floating point `-inf`"},
      {"+.Inf", "floating point `inf`"},
      {".NaN", "floating point `NaN`"},
      {"+.nan", "string \"+.nan\""},
      {"inf", "string \"inf\""},
      {"1e400", "string \"1e400\""},
      {"1_000", "string \"1_000\""},
      {"a\\b", "string \"a\\\\b\""},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(describe(resolve_plain(text)), found) << text;
}

TEST(Scalar, ReadsQuotedAndBlockScalarsAsText) {
  // Without a tag, quotes and block style rule out any reading as a number, boolean or null.
  EXPECT_EQ(describe(scalar_of("'7'")), "string \"7\"");
  EXPECT_EQ(describe(scalar_of("\"true\"")), "string \"true\"");
  EXPECT_EQ(describe(scalar_of("''")), "string \"\"");
  EXPECT_EQ(describe(scalar_of("|\n  a \"q\"\n")), "string \"a \\\"q\\\"\\n\"");
  EXPECT_EQ(describe(scalar_of("\"\\t\\x01\\x7f\\u0085\"")), "string \"\\t\\u{1}\\u{7f}\\u{85}\"");
  EXPECT_FALSE(is_null_form(scalar_of("''")));
  EXPECT_TRUE(is_null_form(scalar_of("~")));
}

TEST(Scalar, LetsStandardTagsChooseTheKind) {
  struct Case {
    std::string_view text;
    std::string_view found;
  };
  // A standard tag outranks both quotes and plain form: !!int '7' is a number, !!str ~ is text,
  // and !!float takes the 007 that would otherwise be text. Other tags, such as !local or the one
  // built with %TAG, change nothing, so the style decides again.
  const Case cases[] = {
      {"!!str 7", "string \"7\""},
      {"!!str ~", "string \"~\""},
      {"!!int '7'", "integer `7`"},
      {"!!float 7", "floating point `7.0`"},
      {"!!float 007", "floating point `7.0`"},
      {"!!bool \"true\"", "boolean `true`"},
      {"!!null ''", "unit value"},
      {"!!binary 7", "string \"7\""},
      {"!local 7", "integer `7`"},
      {"!local '7'", "string \"7\""},
      {"%TAG !e! tag:example.com,2000:\n--- !e!number 7", "integer `7`"},
      {"!<tag:yaml.org,2002:str> 7", "string \"7\""},
  };
  for (const auto& [text, found] : cases) EXPECT_EQ(describe(scalar_of(text)), found) << text;

  // A text that does not fit its standard tag is an error and does not fall back to a string.
  EXPECT_EQ(resolve(scalar_of("!!int seven")).error(), "invalid value: string \"seven\", expected an integer");
  EXPECT_EQ(resolve(scalar_of("!!float 0x1F")).error(), "invalid value: string \"0x1F\", expected a float");
  EXPECT_EQ(resolve(scalar_of("!!bool yes")).error(), "invalid value: string \"yes\", expected a boolean");
  EXPECT_EQ(resolve(scalar_of("!!null 0")).error(), "invalid value: string \"0\", expected null");
}

TEST(Scalar, ParsesFieldForms) {
  // A float field accepts the text of an integer, but no hex form and no double sign.
  EXPECT_EQ(parse_float("2"), 2.0);
  EXPECT_EQ(parse_float("-1.5e3"), -1500.0);
  EXPECT_FALSE(parse_float("0x10"));
  EXPECT_FALSE(parse_float("+-1"));
  // 7*64 + 7*8 + 7 = 511, held as unsigned, while the negative number below is held as signed.
  EXPECT_EQ(parse_integer("0o777"), Integer(std::uint64_t{511}));
  EXPECT_EQ(parse_integer("-5"), Integer(std::int64_t{-5}));
  EXPECT_FALSE(parse_integer("1.0"));
  EXPECT_FALSE(parse_integer("0x"));
  // This is 2 to the power 128. One less still reads, and prints digit for digit.
  EXPECT_FALSE(parse_integer("340282366920938463463374607431768211456"));
  EXPECT_EQ(to_string(*parse_integer("340282366920938463463374607431768211455")),
            "340282366920938463463374607431768211455");
}

}  // namespace
}  // namespace tarnwhisk::yaml
