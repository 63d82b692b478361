/*
 * Runs a Scanner by hand over JSON text and checks the keys it gives, the values it passes over
 * and the wording of its errors. The tests go through keys_of, which peeks and enters, takes key,
 * colon and value in turn, then leaves the object and calls finish. An error at any step ends the
 * walk and becomes its result.
 */
#include "json/scanner.h"

#include <string>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::json {
namespace {

// The member names of the object that `text` holds, each value skipped.
Result<std::vector<std::string>> keys_of(std::string_view text) {
  Scanner scanner(text);
  std::vector<std::string> keys;
  TRY(scanner.peek_value());
  TRY(scanner.enter());
  // An empty key ends the loop, while an error leaves the function through TRY.
  while (const auto key = TRY(scanner.next_key())) {
    keys.emplace_back(*key);
    TRY(scanner.read_colon());
    TRY(scanner.skip_value());
  }
  TRY(scanner.leave_object());
  TRY(scanner.finish());
  return keys;
}

TEST(Scanner, ShowsRepeatedKeys) {
  EXPECT_EQ(unwrap(keys_of(R"({"a":1, "b":[], "a":{"x":null}})")), (std::vector<std::string>{"a", "b", "a"}));
}

TEST(Scanner, SkipsValuesOfAnyDepthWithoutRecursion) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_EQ(unwrap(keys_of(R"({"deep":)" + deep + "}")), std::vector<std::string>{"deep"});
  const std::string deep_objects = [] {
    std::string text;
    for (int level = 0; level < 200'000; ++level) text += R"({"k":)";
    return text + "1" + std::string(200'000, '}');
  }();
  EXPECT_TRUE(keys_of(R"({"deep":)" + deep_objects + "}"));
  // The opening text is 8 characters and the brackets 100,000, so column 100009 is the closing
  // brace, found where the innermost list wants a value.
  EXPECT_EQ(error_of(keys_of(R"({"deep":)" + std::string(100'000, '[') + "}")),
            "expected value at line 1 column 100009");
}

TEST(Scanner, SkippedValuesHaveTheirOwnWordingForCommasBeforeABracket) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Skipping checks the grammar but not what a value means: a lone surrogate and a number too
  // large for a double both pass.
  const Case cases[] = {
      {R"({"x":[1,2,]})", "expected value at line 1 column 11"},
      {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {R"({"x":"\ud800"})", "(no error)"},
      {R"({"x":"\q"})", "invalid escape at line 1 column 8"},
      {R"({"x":1e999999})", "(no error)"},
      {R"({"x":01})", "invalid number at line 1 column 7"},
      {R"({"x":tru})", "expected ident at line 1 column 9"},
      {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
      {R"({"x":{"a":1)", "EOF while parsing an object at line 1 column 11"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(keys_of(text)), error) << text;
}

}  // namespace
}  // namespace tarnwhisk::json
