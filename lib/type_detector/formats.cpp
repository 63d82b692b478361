#include "type_detector/formats.h"

#include <algorithm>
#include <array>

#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::type_detector {
namespace {

using types::BooleanSpelling;
using types::DateFormat;
using types::TimestampFormat;

// A part of exactly `size` digits, and its value.
std::optional<int> digits_of_size(std::string_view part, std::size_t size) {
  if (part.size() != size || !support::is_all_digits(part)) return std::nullopt;
  int value = 0;
  for (const char digit : part) value = value * 10 + (digit - '0');
  return value;
}

bool is_month(std::string_view part) {
  const auto month = digits_of_size(part, 2);
  return month && *month >= 1 && *month <= 12;
}

bool is_day(std::string_view part) {
  const auto day = digits_of_size(part, 2);
  return day && *day >= 1 && *day <= 31;
}

bool is_epoch_fractional(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || point < 9) return false;
  return support::is_all_digits(text.substr(0, point)) && support::is_all_digits(text.substr(point + 1));
}

}  // namespace

std::optional<DateFormat> date_format_of(std::string_view text) {
  if (text.size() == 8 && support::is_all_digits(text)) {
    const int year = *digits_of_size(text.substr(0, 4), 4);
    if (year >= 1900 && year <= 2999 && is_month(text.substr(4, 2)) && is_day(text.substr(6, 2))) {
      return DateFormat::Compact;
    }
    return std::nullopt;
  }
  struct Shape {
    std::string_view separator;
    bool year_first;
    DateFormat format;
  };
  static constexpr std::array<Shape, 3> kShapes = {
      Shape{"-", true, DateFormat::Iso}, Shape{"/", false, DateFormat::Slash}, Shape{".", false, DateFormat::Dotted}};
  for (const Shape& shape : kShapes) {
    const auto parts = support::split(text, shape.separator);
    if (parts.size() != 3) continue;
    const std::string_view year = shape.year_first ? parts[0] : parts[2];
    const std::string_view day = shape.year_first ? parts[2] : parts[0];
    if (digits_of_size(year, 4) && is_month(parts[1]) && is_day(day)) return shape.format;
  }
  return std::nullopt;
}

std::optional<TimestampFormat> timestamp_format_of(std::string_view text) {
  if (is_epoch_fractional(text)) return TimestampFormat::EpochFractional;
  if (!text.contains(':') || !support::has_digit_run(text, 4)) return std::nullopt;
  if (text.ends_with(" GMT") && text.contains(", ")) return TimestampFormat::Http;
  if (text.contains(", ") && (text.contains(" +") || text.contains(" -"))) return TimestampFormat::Rfc2822;
  const bool has_t = text.contains('T');
  if (!has_t && !text.contains(' ')) return std::nullopt;
  if (!has_t) return TimestampFormat::Sql;
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) {
    return text.ends_with('Z') ? TimestampFormat::Rfc3339 : TimestampFormat::Rfc3339Offset;
  }
  const std::string_view fraction = text.substr(point + 1);
  const auto digits = std::ranges::find_if_not(fraction, support::is_ascii_digit) - fraction.begin();
  return digits >= 7 ? TimestampFormat::Rfc3339Nanos : TimestampFormat::Rfc3339Millis;
}

std::optional<BooleanSpelling> boolean_spelling_of(std::string_view text) {
  const std::string_view trimmed = support::trim(text);
  if (trimmed == "t" || trimmed == "f") return BooleanSpelling::Plain;
  if (trimmed == "1" || trimmed == "0") return BooleanSpelling::Digit;
  if (trimmed == "true" || trimmed == "false") return BooleanSpelling::Plain;
  if (trimmed == "True" || trimmed == "False") return BooleanSpelling::Title;
  if (trimmed == "TRUE" || trimmed == "FALSE") return BooleanSpelling::Upper;
  const std::string lowered = support::to_lower(trimmed);
  if (lowered == "y" || lowered == "n") return BooleanSpelling::YN;
  if (lowered == "yes" || lowered == "no") return BooleanSpelling::YesNo;
  if (lowered == "on" || lowered == "off") return BooleanSpelling::OnOff;
  return std::nullopt;
}

}  // namespace tarnwhisk::type_detector
