/*
 * Checks which spelling of a date, timestamp or boolean a text is written in, and that a text in
 * no known spelling gives no value. Each test walks a table of texts and expected formats.
 */
#include "type_detector/formats.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::type_detector {
namespace {

using types::BooleanSpelling;
using types::DateFormat;
using types::TimestampFormat;

TEST(Formats, TellDates) {
  // The slash form is day first: 15 as the month is refused, yet 31/02/2024 passes, as the day is
  // not held against the month's length. Eight bare digits face a stricter look, so month 13 and
  // the year 1899 are refused.
  const std::vector<std::pair<std::string_view, std::optional<DateFormat>>> cases = {
      {"2024-01-15", DateFormat::Iso},   {"15/01/2024", DateFormat::Slash},    {"15.01.2024", DateFormat::Dotted},
      {"20240115", DateFormat::Compact}, {"31/02/2024", DateFormat::Slash},    {"18991231", std::nullopt},
      {"20241301", std::nullopt},        {"2024-1-15", std::nullopt},          {"2024/01/15", std::nullopt},
      {"01/15/2024", std::nullopt},      {"2024-01-15T10:00:00", std::nullopt}};
  for (const auto& [text, format] : cases) EXPECT_EQ(date_format_of(text), format) << text;
}

TEST(Formats, TellTimestamps) {
  // Fractions of 3 and 6 digits both count as milliseconds, and 7 digits as nanoseconds. A weekday
  // form ending in GMT is the HTTP one, while a numeric offset makes it RFC 2822. A fractional
  // epoch with ten whole digits is accepted, one with eight is not.
  const std::vector<std::pair<std::string_view, std::optional<TimestampFormat>>> cases = {
      {"2024-01-15T10:30:00Z", TimestampFormat::Rfc3339},
      {"2024-01-15T10:30:00+02:00", TimestampFormat::Rfc3339Offset},
      {"2024-01-15T10:30:00.123Z", TimestampFormat::Rfc3339Millis},
      {"2024-01-15T10:30:00.123456Z", TimestampFormat::Rfc3339Millis},
      {"2024-01-15T10:30:00.1234567Z", TimestampFormat::Rfc3339Nanos},
      {"2024-01-15 10:30:00", TimestampFormat::Sql},
      {"Mon, 15 Jan 2024 10:30:00 GMT", TimestampFormat::Http},
      {"Mon, 15 Jan 2024 10:30:00 -0500", TimestampFormat::Rfc2822},
      {"1705314600.5", TimestampFormat::EpochFractional},
      {"12345678.5", std::nullopt},
      {"10:30", std::nullopt},
      {"2024-01-15", std::nullopt}};
  for (const auto& [text, format] : cases) EXPECT_EQ(timestamp_format_of(text), format) << text;
}

TEST(Formats, TellBooleanSpellings) {
  // Surrounding blanks are ignored. Case matters for the true/false words, where `tRuE` and a
  // single `T` match nothing, but not for yes, no, on and off.
  const std::vector<std::pair<std::string_view, std::optional<BooleanSpelling>>> cases = {
      {" True ", BooleanSpelling::Title},
      {"YES", BooleanSpelling::YesNo},
      {"No", BooleanSpelling::YesNo},
      {"N", BooleanSpelling::YN},
      {"OFF", BooleanSpelling::OnOff},
      {"0", BooleanSpelling::Digit},
      {"t", BooleanSpelling::Plain},
      {"TRUE", BooleanSpelling::Upper},
      {"T", std::nullopt},
      {"tRuE", std::nullopt},
      {"yes please", std::nullopt}};
  for (const auto& [text, spelling] : cases) EXPECT_EQ(boolean_spelling_of(text), spelling) << text;
}

}  // namespace
}  // namespace tarnwhisk::type_detector
