/*
 * Checks the base64, URL, JSON and random-choice filters and the `get_random` function by
 * rendering small templates. Most cases sit in tables that one helper runs, comparing either the
 * output or the error message with a single expected text. Two tests of random draws work out the
 * expected value from a second stream with the same seed, which must end before the render starts.
 */
#include "template/filters.h"

#include "fake_data/rng.h"
#include "template/get_random.h"
#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;  // The output, or the message of the error.
};

// A failing template is rendered a second time to extract its message, so a row that expects an
// error must fail the same way each time.
void expect_cases(std::span<const Case> cases) {
  for (const Case& test : cases) {
    auto rendered = render_template_with_id(test.text, {});
    EXPECT_EQ(rendered ? *rendered : message_of(test.text), test.expected) << test.text;
  }
}

// Decoding is strict: padding is required, whitespace is not skipped, each alphabet refuses the
// other's symbols, and the decoded bytes must be UTF-8.
TEST(OwnFilters, EncodeAndDecodeBase64) {
  // `~~~` is three bytes 0x7E, in groups of six bits 31, 39, 57 and 62; only 62 differs between
  // the alphabets, as `+` or `-`. In `Px==` the `x` stands for 110001, whose last four bits belong
  // to no byte and must be zero, as they are in `Pw==`. `/w==` decodes to the byte 0xFF, which
  // fails only at the UTF-8 step.
  const Case cases[] = {
      {R"({{ "" | base64_encode }})", ""},
      {R"({{ "héllo" | base64_encode }})", "aMOpbGxv"},
      {R"({{ "~~~" | base64_encode }}|{{ "~~~" | base64_encode_urlsafe }})", "fn5+|fn5-"},
      {R"({{ "?" | base64_encode_urlsafe }})", "Pw=="},
      {R"({{ "aMOpbGxv" | base64_decode }})", "héllo"},
      {R"({{ "" | base64_decode }})", ""},
      {R"({{ "fn5-" | base64_decode_urlsafe }}|{{ "Pw==" | base64_decode_urlsafe }})", "~~~|?"},
      {R"({{ "Pw" | base64_decode }})", "Base64 decode error: Invalid padding"},
      {R"({{ "Pz8\n" | base64_decode }})", "Base64 decode error: Invalid symbol 10, offset 3."},
      {R"({{ "Pz8+" | base64_decode_urlsafe }})", "Base64 decode error: Invalid symbol 43, offset 3."},
      {R"({{ "Pz8-" | base64_decode }})", "Base64 decode error: Invalid symbol 45, offset 3."},
      {R"({{ "Px==" | base64_decode }})",
       "Base64 decode error: Invalid last symbol 0x78 ('x'), offset 1, decoded bits 110001."},
      {R"({{ "/w==" | base64_decode }})", "UTF-8 decode error: invalid UTF-8 at byte index 0"},
      {R"({{ 12 | base64_encode }})",
       "Invalid type for the value, expected `string` but got `integer` at line 1 column 9"},
  };
  expect_cases(cases);
}

TEST(OwnFilters, DecodeUrlsAndJson) {
  // `+` stays a plus, and a malformed escape such as `%zz` or `%4` is copied as it stands.
  // `json_decode` keeps the order of keys and the difference between 2 and 2.0. A filter binds
  // tighter than `+`, so `"42"` becomes a number before 1 is added.
  const Case cases[] = {
      {R"({{ "a%20b+c%2fd%2F" | urldecode }})", "a b+c/d/"},
      {R"({{ "100% %zz %4" | urldecode }})", "100% %zz %4"},
      {R"({{ "%C3%A9" | urldecode }})", "é"},
      {R"({{ "ok%FF" | urldecode }})", "URL decode error: invalid UTF-8 at byte index 2"},
      {R"({{ none | urldecode }})", "Invalid type for the value, expected `string` but got `none` at line 1 column 11"},
      {R"({% set v = ' {"b": [1, 2.0], "a": null} ' | json_decode %}{{ v.b[1] }} {{ v | json_encode }})",
       R"(2.0 {"b":[1,2.0],"a":null})"},
      {R"({{ "42" | json_decode + 1 }})", "43"},
      {R"({{ "[1] x" | json_decode }})", "JSON parse error: trailing characters at line 1 column 5"},
  };
  expect_cases(cases);
}

TEST(OwnFilters, ChooseAnElementOfAnArray) {
  const Case cases[] = {
      {R"({{ ["only"] | random_choice }})", "only"},
      {R"({{ [] | random_choice }})", "random_choice filter requires a non-empty array"},
      {R"({{ "abc" | random_choice }})",
       "Invalid type for the value, expected `array` but got `string` at line 1 column 12"},
  };
  expect_cases(cases);
  // Under a seed the element is the one that a 32-bit range draw picks.
  const auto scope = fake_data::SeedScope::install(99);
  // The nested scope has a stream of its own and ends with the lambda, so the outer stream is
  // still unused when the render draws. Drawing from the outer scope here would leave the render
  // its second value.
  const auto expected = [] {
    const auto same = fake_data::SeedScope::install(99);
    return fake_data::TarnRng().random_range(5);
  }();
  // Each element equals its index, so the output shows directly which index was drawn.
  EXPECT_EQ(render("{{ [0, 1, 2, 3, 4] | random_choice }}"), fmt::format("{}", expected));
}

TEST(GetRandom, IsAPureFunctionOfItsSeed) {
  // A pinned result: a change to how the seed is hashed or mapped to the range would alter what
  // existing templates print.
  EXPECT_EQ(seeded_random("42", 0, 1000000), 903140);
  // The seed counts by its printed text, so 42 and `"42"` agree. A real without a fraction is
  // accepted as a bound. `end` is exclusive, so the range from 0 to 1 holds only 0, even without a
  // seed.
  const Case cases[] = {
      {"{{ get_random(start=0, end=1000000, seed=42) }}", "903140"},
      {R"({{ get_random(start=0, end=1000000, seed="42") }})", "903140"},
      {R"({{ get_random(start=0.0, end=1000000, seed="42") }})", "903140"},
      {R"({{ get_random(start=0, end=1) }})", "0"},
  };
  expect_cases(cases);
  const std::string twice =
      render(R"({{ get_random(start=-5, end=5, seed="x") }}/{{ get_random(start=-5, end=5, seed="x") }})");
  // Cut at the slash because the length of the number varies: -5 has two characters, 4 has one.
  EXPECT_EQ(twice.substr(0, twice.find('/')), twice.substr(twice.find('/') + 1));
}

TEST(GetRandom, ServesEveryNonEmptyRangeAndRefusesTheRest) {
  const auto draw = fake_data::SeedScope::install(5);
  const std::string full = render("{{ get_random(start=-9223372036854775808, end=9223372036854775807) }}");
  EXPECT_NE(full.find_first_of("0123456789"), std::string::npos) << full;
  // The width of this range, 2^64 - 1, does not fit a signed 64-bit integer. The result stays
  // below `INT64_MAX` because the end is excluded.
  EXPECT_LT(seeded_random("full", INT64_MIN, INT64_MAX), INT64_MAX);
  const Case cases[] = {
      {"{{ get_random(start=3, end=3) }}", "get_random: `start` (3) must be less than `end` (3)."},
      {"{{ get_random(start=1.5, end=3) }}",
       "Invalid type for the value, expected `whole number` but got `float` at line 1 column 4"},
      {"{{ get_random(end=3) }}", "Missing keyword argument `start` at line 1 column 4"},
      {"{{ get_random(start=0, end=9223372036854775808) }}",
       "Value `9223372036854775808` is out of range for `i64` at line 1 column 4"},
  };
  expect_cases(cases);
}

// A seed is printed like any other text a render builds, and stops at the same size.
TEST(GetRandom, BoundsTheTextOfItsSeed) {
  types::RequestContext request;
  // Exactly 64 MiB. As an element of a list it is printed with brackets around it, which takes the
  // seed's text over the limit.
  request.body = std::string(std::size_t{64} << 20, 'x');
  EXPECT_EQ(message_of("{{ get_random(start=0, end=10, seed=[body]) }}", request),
            "Limit exceeded: 64 MiB in one string at line 1 column 4");
}

// Without a seed argument, a draw is a 64-bit one of the render's stream, whatever the size of the range.
TEST(GetRandom, DrawsFromTheStreamOfTheRender) {
  // Under a global seed the render would install a stream of its own; other tests of this binary may leave one set.
  fake_data::set_seed(std::nullopt);
  const auto scope = fake_data::SeedScope::install(11);
  // As with `random_choice`, the expected value comes from a nested stream, so the render makes
  // the first draw of the outer one.
  const auto expected = [] {
    const auto same = fake_data::SeedScope::install(11);
    return fake_data::TarnRng().random_range_64<std::int64_t>(10, 20);
  }();
  EXPECT_EQ(render("{{ get_random(start=10, end=20) }}"), fmt::format("{}", expected));
}

}  // namespace
}  // namespace tarnwhisk::templates
