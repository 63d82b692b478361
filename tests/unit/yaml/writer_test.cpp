/*
 * Checks the YAML text written for JSON values and, for the risky ones, that the reader gives the
 * same value back. to_yaml writes a whole value, while a Writer takes its parts one by one between
 * begin and end calls and hands over the text through finish. The texts are compared exactly,
 * because the choice of plain, quoted or block form decides what a reader will see.
 */
#include "yaml/writer.h"

#include <cmath>
#include <limits>
#include <string_view>

#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"

namespace tarnwhisk::yaml {
namespace {

TEST(Writer, LaysOutBlocks) {
  EXPECT_EQ(to_yaml(nullptr), "null\n");
  EXPECT_EQ(to_yaml(R"({})"_json), "{}\n");
  EXPECT_EQ(to_yaml(R"([])"_json), "[]\n");
  EXPECT_EQ(to_yaml(R"({"a":1})"_json), "a: 1\n");
  EXPECT_EQ(to_yaml(R"({"z":1,"a":2,"m":3})"_json), "z: 1\na: 2\nm: 3\n");
  // The key is quoted because it looks like a number.
  EXPECT_EQ(to_yaml(R"({"200":{"b":true,"c":null}})"_json), "'200':\n  b: true\n  c: null\n");
  // A list under a key is not indented further, and a collection inside a list starts on the line
  // of its dash. Empty collections use {} and [], as block style has no form for them.
  EXPECT_EQ(to_yaml(R"({"list":["x",{"y":1,"z":2},[1,[]],{}],"e":{},"f":[]})"_json),
            "list:\n- x\n- y: 1\n  z: 2\n- - 1\n  - []\n- {}\ne: {}\nf: []\n");
  EXPECT_EQ(to_yaml(R"([{"a":{"b":[1,2]}}])"_json), "- a:\n    b:\n    - 1\n    - 2\n");
}

TEST(Writer, QuotesTextsThatWouldReadAsSomethingElse) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  // A text stays plain if it reads back as itself, as yes does. Single quotes go around what would
  // read as a number, null, boolean or syntax, and double quotes around what needs an escape.
  // Texts with line breaks become blocks, where "-" means no final break, no sign means one and
  // "+" means more. The 2 states the indent when the text itself begins with a space.
  const Case cases[] = {
      {"yes", "yes"},
      {"on", "on"},
      {"hello world", "hello world"},
      {"1e400", "1e400"},
      {"a#b", "a#b"},
      {"héllo 😀", "héllo 😀"},
      {"true", "'true'"},
      {"FALSE", "'FALSE'"},
      {"12", "'12'"},
      {"-3", "'-3'"},
      {"0x1F", "'0x1F'"},
      {"0x1000000000000000000000000000000000", "'0x1000000000000000000000000000000000'"},
      {"1.5", "'1.5'"},
      {".inf", "'.inf'"},
      {"007", "'007'"},
      {"-012", "'-012'"},
      {"~", "'~'"},
      {"null", "'null'"},
      {"", "''"},
      {"- a", "'- a'"},
      {"a: b", "'a: b'"},
      {"a #b", "'a #b'"},
      {"*x", "'*x'"},
      {"---", "'---'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"it's: ok", "'it''s: ok'"},
      {"tab\there", "\"tab\\there\""},
      {"bell\a", "\"bell\\a\""},
      {"cr\rlf", "\"cr\\rlf\""},
      {"line\u2028sep", "\"line\\Lsep\""},
      {"bom\ufeff", "\"bom\\uFEFF\""},
      {"a \nb", "\"a \\nb\""},
      {"x\n", "|\n  x"},
      {"x\ny", "|-\n  x\n  y"},
      {"x\n\n", "|+\n  x\n"},
      {" x\ny", "|2-\n   x\n  y"},
  };
  for (const auto& [text, written] : cases) {
    json::Value value = {{"k", text}};
    const std::string yaml = to_yaml(value);
    // Cuts off the end marker that can follow a block with kept line breaks. Without a marker,
    // find returns npos and the whole text is compared.
    EXPECT_EQ(yaml.substr(0, yaml.find("...\n")), "k: " + std::string(written) + "\n") << text;
    EXPECT_EQ(unwrap(parse_json(yaml)), value) << yaml;
  }
}

TEST(Writer, WritesLiteralBlocksUnderTheirHolder) {
  EXPECT_EQ(to_yaml(R"({"a":{"b":"x\ny"}})"_json), "a:\n  b: |-\n    x\n    y\n");
  EXPECT_EQ(to_yaml(R"({"a":["x\n\ny\n"]})"_json), "a:\n- |\n  x\n\n  y\n");
  // Kept breaks at the end of the text are closed off by "..."; in the next case a key follows and
  // no marker is written.
  EXPECT_EQ(to_yaml(R"("x\n\n")"_json), "|+\n  x\n\n...\n");
  EXPECT_EQ(to_yaml(R"({"a":"x\n\n","b":1})"_json), "a: |+\n  x\n\nb: 1\n");
  // The block has no line with content to show the indent, so the 2 states it.
  EXPECT_EQ(to_yaml(R"({"a":"\n"})"_json), "a: |2+\n\n");
}

TEST(Writer, WritesLongAndMultilineKeysExplicitly) {
  // One more than the 128 characters that a key may have in the short form, as the last check
  // shows.
  const std::string long_key(129, 'k');
  json::Value value = {{long_key, 1}, {"two\nlines", {{"a", 1}}}};
  const std::string yaml = to_yaml(value);
  EXPECT_EQ(yaml, "? " + long_key + "\n: 1\n? |-\n  two\n  lines\n: a: 1\n");
  EXPECT_EQ(unwrap(parse_json(yaml)), value);
  EXPECT_EQ(to_yaml({{std::string(128, 'k'), 1}}), std::string(128, 'k') + ": 1\n");
}

TEST(Writer, WritesNumbers) {
  // Whole doubles keep their .0, or an exponent as in 1e16, so that they do not read back as
  // integers.
  EXPECT_EQ(to_yaml(R"([1.0, 1e16, 0.1, -0.0, 2.5e-7, 1e-5, 18446744073709551615, -9223372036854775808])"_json),
            "- 1.0\n- 1e16\n- 0.1\n- -0.0\n- 2.5e-7\n- 0.00001\n- 18446744073709551615\n- -9223372036854775808\n");
  // JSON has no literal for infinity or NaN, so these are passed to a Writer directly.
  Writer writer;
  writer.begin_sequence();
  writer.real(std::numeric_limits<double>::infinity());
  writer.real(-std::numeric_limits<double>::infinity());
  writer.real(std::nan(""));
  writer.boolean(false);
  writer.end_sequence();
  EXPECT_EQ(std::move(writer).finish(), "- .inf\n- -.inf\n- .nan\n- false\n");
}

TEST(Writer, WritesDeepValuesWithoutRecursion) {
  json::Value value = nullptr;
  // Each round wraps the value in another array. At 100,000 levels, a writer that called itself
  // for each one could exhaust the stack.
  for (int i = 0; i < 100'000; ++i) value = json::Array{std::move(value)};
  EXPECT_TRUE(to_yaml(value).starts_with("- - - "));
  // The value's own destructor recurses; take it apart from the inside out.
  while (value.is_array() && !value.get_array().empty()) value = json::Value(std::move(value.get_array()[0]));
}

}  // namespace
}  // namespace tarnwhisk::yaml
