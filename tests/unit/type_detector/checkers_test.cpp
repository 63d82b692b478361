/*
 * Feeds short lists of samples to the pattern detector and compares the field type and confidence
 * it settles on. Each list is parsed into a `SampleSet`, whose texts are summarised into features
 * that go to the detector together with the values and a profile. One test swaps in its own
 * profile to show that the choice of download links is asked of it. The last one checks single
 * patterns and confidence helpers directly.
 */
#include "type_detector/checkers.h"

#include "tests/unit/type_detector/detection.h"
#include "type_detector/patterns.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;

// Features come from the strings alone, while the detector gets all values. For `[1, 2]` there are
// no texts, and the answer is the fallback of String at 0.5.
Detection patterns(std::string_view samples) {
  const SampleSet set(samples);
  return detect_from_patterns(set.values, extract_features(set.texts()), profile::DefaultProfile());
}

struct Case {
  std::string_view samples;
  FieldType type;
  double confidence;
};

// A type needs enough of the samples behind it: one link beside two mail addresses, or one full
// stop after a name, drops the result to String at 0.5. An image link is told by its extension, in
// either case and before the query, and a single link without one turns the pair into plain links.
TEST(DetectFromPatterns, PicksTheBestScoreAndTheLaterOnTies) {
  // Both long texts are built here because the table compares only variant names; their payloads
  // are checked after the loop.
  const std::string data_uri = "data:image/png;base64," + std::string(40, 'A');
  const std::string long_link = "https://files.example.com/download/" + std::string(80, 'r') + ".zip";
  const std::vector<Case> cases = {
      {"[1, 2]", FieldType::String{}, 0.5},
      {R"(["zzz qqq www", "!!"])", FieldType::String{}, 0.5},
      {R"(["true", "false"])", FieldType::Boolean{}, 1.0},
      {R"(["yes"])", FieldType::Boolean{}, 1.0},
      {R"(["y", "n"])", FieldType::Boolean{}, 1.0},
      {R"(["en", "fr"])", FieldType::Locale{}, 0.9},
      {R"(["US", "FR"])", FieldType::CountryCode{}, 0.9},
      {R"(["USD", "EUR"])", FieldType::CurrencyCode{}, 0.85},
      {R"(["on", "no"])", FieldType::Boolean{}, 1.0},
      {R"(["https://a.example.com/download/1", "https://a.example.com/download/2"])", FieldType::Url{}, 1.0},
      {R"(["https://files/download/1", "https://files/download/2"])", FieldType::DownloadUrl{}, 1.0},
      {R"(["https://a.example.com/x.PNG?s=1", "https://a.example.com/y.png"])", FieldType::ImageUrl{}, 1.0},
      {R"(["https://a.example.com/x.png", "https://a.example.com/y"])", FieldType::Url{}, 1.0},
      {R"(["a@b.co", "c@d.co", "https://x.co/@a"])", FieldType::String{}, 0.5},
      {R"(["Ada Lovelace", "Alan Turing"])", FieldType::Name{}, 0.8},
      {R"(["Ada Lovelace.", "Alan Turing"])", FieldType::String{}, 0.5},
      {R"(["0123456789abcdef0123456789abcdef"])", FieldType::HexString{}, 1.0},
      {R"(["550e8400-e29b-41d4-a716-446655440000"])", FieldType::Uuid{}, 1.0},
      {R"(["1.2.3", "2.0.0-beta"])", FieldType::Semver{}, 1.0},
      {R"(["Europe/Paris", "America/New_York"])", FieldType::Timezone{}, 0.95},
      {R"(["/usr/local/bin", "~/notes.txt"])", FieldType::FilePath{}, 0.85},
      {R"(["/api/users/1", "/api/items/2"])", FieldType::ApiEndpoint{}, 1.0},
      {R"(["10.0.0.1", "192.168.1.255"])", FieldType::IpAddress{}, 1.0},
      // Not an address, but seven digits and dots pass for a telephone number.
      {R"(["10.0.0.256"])", FieldType::PhoneNumber{}, 0.85},
      {R"(["ada_lovelace", "alan.turing99"])", FieldType::Username{}, 0.85},
  };
  for (const Case& c : cases) {
    const auto [type, confidence] = patterns(c.samples);
    // Comparing the names leaves payloads out, so a table row need not spell out what the detected
    // type carries.
    EXPECT_EQ(type.variant_name(), c.type.variant_name()) << c.samples;
    EXPECT_DOUBLE_EQ(confidence, c.confidence) << c.samples;
  }
  const FieldType uri = patterns(fmt::format(R"(["{}"])", data_uri)).first;
  // The payload is the media type between `data:` and the semicolon.
  EXPECT_EQ(uri, (FieldType::DataUri{"image/png"}));
  const FieldType download = patterns(fmt::format(R"(["{}", "https://f/download/2"])", long_link)).first;
  // The long link is kept as the type's payload, whereas the short one below leaves it at its
  // default.
  EXPECT_EQ(download, (FieldType::DownloadUrl{long_link}));
  EXPECT_EQ(patterns(R"(["https://f/download/1"])").first, (FieldType::DownloadUrl{}));
}

TEST(DetectFromPatterns, AsksTheProfileAboutLinks) {
  // Accepts a link by its ending alone, a rule that the default profile does not share.
  struct Files final : profile::ConsolidationProfile {
    std::string_view name() const override { return "files"; }
    bool is_download_url(std::string_view text) const override { return text.ends_with("-file"); }
  };
  const SampleSet set(R"(["https://host/a-file", "https://host/b-file"])");
  EXPECT_TRUE(
      detect_from_patterns(set.values, extract_features(set.texts()), Files()).first.is<FieldType::DownloadUrl>());
  // The same samples under the default profile fall back to String, which shows that the profile
  // alone made the difference.
  EXPECT_EQ(patterns(R"(["https://host/a-file", "https://host/b-file"])").first, FieldType::String{});
}

TEST(Patterns, MatchAsDocumented) {
  EXPECT_FALSE(url_regex().is_match("https://a.com/x y"));
  EXPECT_TRUE(url_regex().is_match("https://a.com"));
  // The text after the seconds is not checked, so a malformed offset still passes; the date
  // pattern below must match to the end.
  EXPECT_TRUE(timestamp_regex().is_match("2024-01-15T10:30:00+anything"));
  EXPECT_TRUE(iso_date_regex().is_match("2024-01-15"));
  EXPECT_FALSE(iso_date_regex().is_match("2024-01-15T10:30:00"));
  EXPECT_TRUE(etag_regex().is_match(R"(W/"abc")"));
  EXPECT_TRUE(etag_regex().is_match(R"("")"));
  // One address among two texts gives 0.5.
  EXPECT_DOUBLE_EQ(calculate_email_confidence(SampleSet(R"(["a@b.co", "word"])").texts()), 0.5);
  // An empty list gives 0 and not the result of dividing by its size.
  EXPECT_EQ(calculate_url_confidence({}), 0.0);
}

}  // namespace
}  // namespace tarnwhisk::type_detector
