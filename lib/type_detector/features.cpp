#include "type_detector/features.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "support/ascii.h"
#include "support/number.h"
#include "support/unicode.h"
#include "type_detector/patterns.h"

namespace tarnwhisk::type_detector {
namespace {

bool disqualifies(std::string_view text) {
  return text.size() > 100 || uuid_regex().is_match(text) || url_regex().is_match(text) || email_regex().is_match(text);
}

// Texts that are all integers, and consecutive once sorted, count something rather than name a category.
bool is_counter(std::span<const std::string_view> distinct) {
  std::vector<std::int64_t> numbers;
  for (const std::string_view text : distinct) {
    const auto number = support::parse_integer<std::int64_t>(text);
    if (!number) return false;
    numbers.push_back(*number);
  }
  std::ranges::sort(numbers);
  return std::ranges::adjacent_find(numbers, [](std::int64_t a, std::int64_t b) {
           return b == INT64_MIN || a == INT64_MAX || b != a + 1;
         }) == numbers.end();
}

bool is_letter(char32_t character) {
  return (character < 0x80 && support::is_ascii_alpha(static_cast<char>(character))) ||
         (character >= 0xAA && support::is_alphabetic(character));
}

}  // namespace

std::optional<Detection> check_categorical(std::span<const std::string_view> texts) {
  if (texts.size() < 3) return std::nullopt;
  std::vector<std::string_view> distinct;
  boost::unordered_flat_set<std::string_view> seen;
  for (const std::string_view text : texts) {
    if (seen.insert(text).second) distinct.push_back(text);
  }
  const double ratio = static_cast<double>(distinct.size()) / static_cast<double>(texts.size());
  if (std::ranges::any_of(distinct, disqualifies)) return std::nullopt;
  if (distinct.size() >= 3 && is_counter(distinct)) return std::nullopt;
  if (distinct.size() < 2 || ratio >= 0.35 || distinct.size() > 8) return std::nullopt;
  std::size_t total = 0;
  for (const std::string_view text : distinct) total += text.size();
  if (static_cast<double>(total) / static_cast<double>(distinct.size()) > 50.0) return std::nullopt;
  const double confidence = std::min(0.9, std::max(0.75, 0.75 + 0.4 * (0.35 - ratio)));
  return Detection{types::FieldType::Enum{{distinct.begin(), distinct.end()}}, confidence};
}

ValueFeatures extract_features(std::span<const std::string_view> texts) {
  ValueFeatures features;
  boost::unordered_flat_map<char32_t, std::size_t> occurrences;
  std::size_t characters = 0;
  std::size_t digits = 0;
  std::size_t letters = 0;
  std::size_t total_length = 0;
  for (const std::string_view text : texts) {
    for (std::size_t at = 0; at < text.size();) {
      const char32_t character = support::next_char(text, at);
      ++occurrences[character];
      ++characters;
      if (character >= '0' && character <= '9') {
        ++digits;
      } else if (is_letter(character)) {
        ++letters;
      }
    }
    total_length += text.size();
    features.has_url_scheme |= text.starts_with("http://") || text.starts_with("https://");
    features.has_at_sign |= text.contains('@');
    if (const std::size_t dot = text.rfind('.'); dot != std::string_view::npos) {
      features.has_short_extension |= text.size() - dot - 1 < 6;
    }
  }
  features.all_uuid = std::ranges::all_of(texts, [](std::string_view text) { return uuid_regex().is_match(text); });
  if (characters > 0) {
    const auto count = static_cast<double>(characters);
    for (const auto& [character, times] : occurrences) {
      const double p = static_cast<double>(times) / count;
      features.entropy -= p * std::log2(p);
    }
    features.digit_ratio = static_cast<double>(digits) / count;
    features.alpha_ratio = static_cast<double>(letters) / count;
  }
  if (texts.empty()) return features;
  const auto n = static_cast<double>(texts.size());
  features.avg_length = static_cast<double>(total_length) / n;
  double variance = 0;
  for (const std::string_view text : texts) {
    const double deviation = static_cast<double>(text.size()) - features.avg_length;
    variance += deviation * deviation;
  }
  variance /= n;
  features.length_consistency =
      variance == 0 ? 1.0
                    : std::max(0.0, 1.0 - std::min(1.0, std::sqrt(variance) / std::max(features.avg_length, 1.0)));
  return features;
}

}  // namespace tarnwhisk::type_detector
