/*
 * Checks how a list of texts is judged to be a small set of repeated words, and how it is summed
 * up in figures such as entropy, average length and evenness of length. Both parts take borrowed
 * texts from a `SampleSet`. Computed figures are compared with a tolerance where rounding may
 * show.
 */
#include "type_detector/features.h"

#include <cmath>

#include "tests/unit/type_detector/detection.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;

// The temporary set lives until the whole return expression is done, long enough for the borrowed
// texts.
std::optional<Detection> categorical(std::string_view samples) { return check_categorical(SampleSet(samples).texts()); }

TEST(CheckCategorical, FindsFewRepeatedWords) {
  // Two distinct words in seven texts, a share of 0.286. The statuses below have three in ten, a
  // share of 0.3, and score slightly lower.
  const auto pair = categorical(R"(["a", "b", "a", "b", "a", "b", "a"])");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first, (FieldType::Enum{{"a", "b"}}));
  EXPECT_NEAR(pair->second, 0.7757, 5e-5);
  const auto statuses = categorical(
      R"(["active", "inactive", "pending", "active", "active", "inactive", "pending", "active", "active", "pending"])");
  ASSERT_TRUE(statuses);
  EXPECT_NEAR(statuses->second, 0.77, 1e-12);
}

TEST(CheckCategorical, RefusesCountersLinksAndSpreads) {
  std::string nine_words = "[";
  // Forty texts cycle through nine words. Their share of 0.225 is below that of the accepted
  // lists, so a low share alone is not enough.
  for (int i = 0; i < 40; ++i) nine_words += fmt::format("{}\"w{}\"", i ? "," : "", i % 9);
  nine_words += "]";
  const std::string long_text = std::string(101, 'a');
  for (const std::string& samples :
       {std::string(R"(["x", "x", "x"])"), std::string(R"(["x", "x", "y"])"), std::string(R"(["x", "y"])"), nine_words,
        std::string(R"(["1", "2", "3", "1", "2", "3", "1", "2", "3", "1"])"),
        std::string(R"(["-1", "0", "1", "-1", "0", "1", "-1", "0", "1", "0"])"),
        std::string(R"(["a@b.co", "a@b.co", "c@d.co", "a@b.co", "c@d.co", "a@b.co", "a@b.co"])"),
        fmt::format(R"(["{0}", "{0}", "{0}", "{0}"])", long_text)}) {
    EXPECT_EQ(categorical(samples), std::nullopt) << samples;
  }
  // The numbers 1, 2, 4 leave a gap and count as categories, unlike the unbroken 1, 2, 3 refused
  // above.
  EXPECT_TRUE(categorical(R"(["1", "2", "4", "1", "2", "4", "1", "2", "4", "1"])"));
}

TEST(ExtractFeatures, SummarisesTheTexts) {
  const ValueFeatures abc = extract_features(SampleSet(R"(["abc"])").texts());
  // Three characters, each seen once, give log2(3), about 1.585 bits.
  EXPECT_NEAR(abc.entropy, std::log2(3.0), 1e-12);
  EXPECT_EQ(abc.digit_ratio, 0);
  EXPECT_EQ(abc.alpha_ratio, 1);
  EXPECT_EQ(abc.avg_length, 3);
  EXPECT_EQ(abc.length_consistency, 1.0);

  const ValueFeatures spread = extract_features(SampleSet(R"(["12", "1234"])").texts());
  EXPECT_EQ(spread.avg_length, 3);
  // Lengths 2 and 4 lie 1 away from their mean of 3, which gives 1 - 1/3.
  EXPECT_DOUBLE_EQ(spread.length_consistency, 1 - 1.0 / 3);

  for (const std::string_view name : {"file.json", "archive.tar.gz", "1.2.3"}) {
    EXPECT_TRUE(extract_features(std::vector{name}).has_short_extension) << name;
  }
  EXPECT_FALSE(extract_features(std::vector<std::string_view>{"notes.markdown", "plain"}).has_short_extension);
  // The scheme is matched in lower case only.
  EXPECT_FALSE(extract_features(std::vector<std::string_view>{"HTTP://x"}).has_url_scheme);
  EXPECT_TRUE(extract_features(std::vector<std::string_view>{"https://x"}).has_url_scheme);
}

}  // namespace
}  // namespace tarnwhisk::type_detector
