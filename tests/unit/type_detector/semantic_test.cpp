/*
 * Checks what a field name, weighed against its sample values, yields: a type with a confidence,
 * or no answer. The tables write samples as JSON text, which SampleSet parses before
 * detect_from_semantic_context runs with the default profile. Unsigned integers are built by hand
 * instead, so that their stored form is certain. The last test calls the name comparisons on their
 * own, without samples.
 */
#include "type_detector/semantic.h"

#include "tests/unit/type_detector/detection.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;

std::optional<Detection> semantic(std::string_view name, std::string_view samples) {
  // The detector takes pointers to values, so the set stays in a local that lives until the call
  // has returned.
  const SampleSet set(samples);
  return detect_from_semantic_context(name, set.values, profile::DefaultProfile());
}

// An empty answer means that the name rules decline, not that the type is unknown text.
struct Case {
  std::string_view name;
  std::string samples;
  std::optional<Detection> answer;
};

TEST(SemanticDetection, TriesTheRulesInOrder) {
  // Names match on parts: "salon" holds "lon" and "flat" holds "lat", so both count as
  // coordinates. Samples can then overrule a name. For "position", [3, 1, 2] fills 1 to 3 in any
  // order and gets 0.95, [1, 3] leaves a gap and gets 0.8, and [0, 1000] gets nothing. For
  // "email", one address among ten texts gives 0.1, the share that fits. "is_active" is a Boolean
  // name but "isActive" is not, so that rule depends on the underscore.
  const std::vector<Case> cases = {
      {"user_id", "[]", Detection{FieldType::NumericId{}, 0.95}},
      {"file_size", "[]", Detection{FieldType::FileSize{}, 0.95}},
      {"username", "[]", Detection{FieldType::Username{}, 0.95}},
      {"latitude", "[]", Detection{FieldType::Latitude{}, 0.95}},
      {"etag", "[]", Detection{FieldType::ETag{}, 0.95}},
      {"status", "[]", std::nullopt},
      {"is_active", "[true, false]", Detection{FieldType::Boolean{}, 0.9}},
      {"is_active", R"(["1", "0"])", Detection{FieldType::Boolean{types::BooleanSpelling::Digit}, 0.9}},
      {"isActive", "[true, false]", std::nullopt},
      {"id", "[1234567890123, 1234567890999]", Detection{FieldType::Integer{1234567890123, 1234567890999}, 0.95}},
      {"id", R"([1234567890123, "1234567890999"])", Detection{FieldType::NumericId{}, 0.95}},
      {"id", "[17, 18]", std::nullopt},
      {"position", "[3, 1, 2]", Detection{FieldType::Sequence{1, 1}, 0.95}},
      {"position", "[1, 3]", Detection{FieldType::Sequence{1, 1}, 0.8}},
      {"position", "[5]", Detection{FieldType::Sequence{5, 1}, 0.8}},
      {"position", "[0, 1000]", std::nullopt},
      {"api_version", R"(["beta", "beta"])", Detection{FieldType::Constant{"beta"}, 0.95}},
      {"api_version", R"(["beta", "gamma"])", std::nullopt},
      {"status", R"(["active", "inactive", "active"])", Detection{FieldType::Enum{{"active", "inactive"}}, 0.9}},
      {"status", R"(["1", "2"])", std::nullopt},
      {"salon", "[]", Detection{FieldType::Longitude{}, 0.95}},
      {"flat", "[]", Detection{FieldType::Latitude{}, 0.95}},
      {"zip", R"(["12345"])", Detection{FieldType::PostalCode{}, 0.9}},
      {"zip", "[12345]", Detection{FieldType::PostalCode{}, 0.9}},
      {"zip", "[1234]", std::nullopt},
      {"content_type", R"(["application/json"])", Detection{FieldType::MimeType{}, 0.95}},
      {"type", R"(["application/json"])", Detection{FieldType::MimeType{}, 0.95}},
      {"description", fmt::format(R"(["{}"])", std::string(300, 'a') + " b"), std::nullopt},
      {"long_description", fmt::format(R"(["{}"])", std::string(80, 'a') + " b"),
       Detection{FieldType::Paragraph{}, 0.9}},
      {"body", fmt::format(R"(["{}"])", std::string(80, 'a') + " b"), Detection{FieldType::Paragraph{}, 0.9}},
      {"title", R"(["A short title"])", Detection{FieldType::Sentence{}, 0.9}},
      {"email", R"(["a@b.co", "w", "w", "w", "w", "w", "w", "w", "w", "w"])", Detection{FieldType::Email{}, 0.1}},
      {"rev", R"(["\"42\"", "3-a1b2c3", 7])", Detection{FieldType::ETag{}, 0.9}},
      {"rev", R"(["3-"])", std::nullopt},
      {"theme_color", R"(["#fff", "#A0B1C2"])", Detection{FieldType::HexString{}, 0.95}},
      {"shade", R"(["#fff"])", Detection{FieldType::HexString{}, 0.9}},
      {"access_token", fmt::format(R"(["{}"])", std::string(40, 'k')), Detection{FieldType::Token{}, 0.95}},
      {"user_id", R"(["550e8400-e29b-41d4-a716-446655440000"])", Detection{FieldType::Uuid{}, 0.98}},
      {"timezone", R"(["Europe/Paris"])", Detection{FieldType::Timezone{}, 0.95}},
      {"lang", R"(["en-US", "fr"])", Detection{FieldType::Locale{}, 0.95}},
      {"country_lang", R"(["US"])", Detection{FieldType::CountryCode{}, 0.95}},
  };
  // The name and samples go into the message because a failure in a loop would otherwise not tell
  // which row broke.
  for (const Case& c : cases) EXPECT_EQ(semantic(c.name, c.samples), c.answer) << c.name << " " << c.samples;
}

// Either integer form may hold a small number.
TEST(SemanticDetection, ReadsSmallUnsignedNumbersAsSmall) {
  // With no samples "user_id" is a NumericId at 0.95; a sample of 17 must withdraw that answer
  // even when it is stored unsigned.
  const json::Value small(std::uint64_t{17});
  const json::Value* one[] = {&small};
  EXPECT_EQ(detect_from_semantic_context("user_id", one, profile::DefaultProfile()), std::nullopt);
  EXPECT_EQ(detect_from_semantic_context("file_size", one, profile::DefaultProfile()), std::nullopt);
  // This is the largest 64-bit unsigned number. It does not fit the signed form, so reading it as
  // signed would make it look small or negative.
  const json::Value large(std::uint64_t{18446744073709551615U});
  const json::Value* big[] = {&large};
  EXPECT_EQ(detect_from_semantic_context("user_id", big, profile::DefaultProfile()),
            (Detection{FieldType::NumericId{}, 0.95}));
}

TEST(SemanticDetection, ReadsPaginationLinks) {
  const auto analysed = semantic("next", R"(["https://a.example/x?page=1", "https://a.example/x?page=2"])");
  // An assertion, not an expectation, because the lines below dereference the optional.
  ASSERT_TRUE(analysed);
  EXPECT_TRUE(analysed->first.is<FieldType::PaginationUrl>());
  EXPECT_EQ(analysed->second, 0.95);

  // One link is enough for an answer, but at 0.8 instead of the 0.95 that two links differing in
  // their page number earn.
  const auto linked = semantic("next", R"(["https://a.example/items?page=2&limit=20&sort=name"])");
  ASSERT_TRUE(linked);
  const types::PaginationUrlPattern& pattern = *linked->first.get_if<FieldType::PaginationUrl>()->pattern;
  EXPECT_EQ(pattern.base_url, "https://a.example/items");
  // The page and limit parameters are described by the kind below, so only sort is left as a fixed
  // parameter.
  EXPECT_EQ(pattern.static_params, (std::vector<std::pair<std::string, std::string>>{{"sort", "name"}}));
  EXPECT_EQ(std::get<types::PageNumberParam>(pattern.kind), (types::PageNumberParam{10, "page", "limit", 1}));
  EXPECT_EQ(linked->second, 0.8);
}

TEST(SemanticDetection, ComparesNamesAsCompactForms) {
  // Case, hyphens and underscores are dropped from both sides before comparing, so the pattern may
  // be written either way. This function needs the whole name to agree, which is why "first"
  // fails.
  EXPECT_TRUE(matches_field_name("First-Name", "firstname"));
  EXPECT_TRUE(matches_field_name("firstName", "first_name"));
  EXPECT_FALSE(matches_field_name("first", "firstname"));
  EXPECT_TRUE(contains_field_pattern("contentType", "content_type"));
  EXPECT_TRUE(contains_field_pattern("user_name", "username"));
  // The names compare as "createdat" and "at", so the underscore in the pattern does not demand a
  // separator in the name.
  EXPECT_TRUE(ends_with_field_pattern("Created-At", "_at"));
  EXPECT_TRUE(suggests_postal_name("mail_code"));
  EXPECT_FALSE(suggests_postal_name("code"));
  // A counter is digits, digits in quotes, or digits followed by a hyphen and a suffix. The
  // refused texts each break one part: "3-" has no suffix, "-3" has no leading digits, and the
  // empty quotes hold none.
  for (const std::string_view counter : {"42", "\"42\"", "3-a1b2c3"}) EXPECT_TRUE(is_revision_counter(counter));
  for (const std::string_view other : {"3-", "-3", "1.2.3", "2a", "\"\""}) EXPECT_FALSE(is_revision_counter(other));
}

}  // namespace
}  // namespace tarnwhisk::type_detector
