/*
 * Draws moments in the past, writes them in several date and time shapes, reads such texts back
 * into Unix seconds and computes shifted clock times for templates. Writing goes from seconds
 * through civil, which splits them into UTC calendar fields, to the layout helpers. Reading a
 * calendar text moves a Reader over it and ends in seconds_of, which checks the fields; instant_of
 * tries the formats in turn. Drawn moments count back from one anchor kept for the process, while
 * the template functions read the clock anew on each call.
 */
#include "fake_data/datetime.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "jinja/date_format.h"
#include "support/ascii.h"
#include "support/number.h"

namespace tarnwhisk::fake_data::datetime {
namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kFiveYears = 5 * 365 * kDay;
// Durations count milliseconds in a signed 64-bit word: this many whole seconds at most, either way.
constexpr std::int64_t kDurationLimit = 9'223'372'036'854'775;

// Indexed by Civil::weekday, so Sunday has to come first. The reader matches the same texts.
constexpr std::string_view kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Entry 0 is month 1: writing indexes with month - 1, and reading adds 1 to the index it finds.
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Seconds east of UTC: 19800 is +05:30 and -18000 is -05:00.
constexpr std::int32_t kOffsets[] = {3600, 7200, -18000, -28800, 19800, 32400};
constexpr std::string_view kRelativeTimes[] = {"2 hours ago", "1 day ago",   "3 days ago",
                                               "1 week ago",  "2 weeks ago", "1 month ago"};

Instant clock_now() {
  const auto now = chrono::time_point_cast<chrono::nanoseconds>(chrono::system_clock::now()).time_since_epoch();
  // Floor, not truncation, keeps the remainder from 0 to 999,999,999 even for a clock set before
  // 1970, as the unsigned nanoseconds need.
  const auto seconds = chrono::floor<chrono::seconds>(now);
  return {seconds.count(), static_cast<std::uint32_t>((now - seconds).count())};
}

struct Civil {
  int year;
  unsigned month;
  unsigned day;
  unsigned weekday;  // 0 is Sunday.
  std::int64_t second_of_day;
};

Civil civil(std::int64_t seconds) {
  // Rounds down, where plain division would round toward zero. For -1 it gives -((1 + 86399) /
  // 86400) = -1 day, which leaves 86399 as second_of_day: 1969-12-31 23:59:59.
  const std::int64_t days = seconds >= 0 ? seconds / kDay : -((-seconds + kDay - 1) / kDay);
  const chrono::sys_days date{chrono::days(days)};
  const chrono::year_month_day ymd(date);
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
          chrono::weekday(date).c_encoding(), seconds - days * kDay};
}

// `value` in `width` decimal digits, zero-padded; the value fits.
void append_digits(std::string& out, std::uint64_t value, std::size_t width) {
  // `width` must not exceed the size of this buffer; the year is the widest value written.
  char digits[4];
  // Fills from the last digit to the first, so 7 in width 2 becomes "07".
  for (std::size_t i = width; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
  out.append(digits, width);
}

// Dates and times are written for every generated record, so the common ones are laid out by hand.
std::string date_part(const Civil& at) {
  // The layout below has room for four year digits and no sign, so a year outside 0 to 9999 goes
  // to fmt, which can widen the field.
  if (at.year < 0 || at.year > 9999 || at.month > 99 || at.day > 99) {
    return fmt::format("{:04}-{:02}-{:02}", at.year, at.month, at.day);
  }
  std::string out;
  out.reserve(10);
  append_digits(out, static_cast<std::uint64_t>(at.year), 4);
  out += '-';
  append_digits(out, at.month, 2);
  out += '-';
  append_digits(out, at.day, 2);
  return out;
}

std::string time_part(const Civil& at) {
  // Two digits hold hours up to 99. The seconds that civil returns stay below 86400 and take the
  // direct path.
  if (at.second_of_day < 0 || at.second_of_day >= 100 * 3600) {
    return fmt::format("{:02}:{:02}:{:02}", at.second_of_day / 3600, at.second_of_day / 60 % 60, at.second_of_day % 60);
  }
  const auto seconds = static_cast<std::uint64_t>(at.second_of_day);
  std::string out;
  out.reserve(8);
  append_digits(out, seconds / 3600, 2);
  out += ':';
  append_digits(out, seconds / 60 % 60, 2);
  out += ':';
  append_digits(out, seconds % 60, 2);
  return out;
}

// `zone` is appended as text and shifts nothing, so it has to name the zone in which `at` was
// computed.
std::string rfc2822(const Civil& at, std::string_view zone) {
  return fmt::format("{}, {:02} {} {:04} {} {}", kWeekdays[at.weekday], at.day, kMonths[at.month - 1], at.year,
                     time_part(at), zone);
}

// Reading ---------------------------------------------------------------------------------------------------------

class Reader {
 public:
  // A matching step moves the cursor past what it matched, and a failed one leaves it in place, so
  // a caller can try another token at the same spot, as the zone readers do with the sign. The
  // text is viewed, not copied, and must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  bool literal(char expected) {
    if (at_ < text_.size() && text_[at_] == expected) return ++at_, true;
    return false;
  }
  bool one_of(std::string_view set) {
    if (at_ < text_.size() && set.find(text_[at_]) != std::string_view::npos) return ++at_, true;
    return false;
  }
  // Exactly `count` digits.
  std::optional<int> digits(std::size_t count) {
    if (at_ + count > text_.size()) return std::nullopt;
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
      const char character = text_[at_ + index];
      if (!support::is_ascii_digit(character)) return std::nullopt;
      value = value * 10 + (character - '0');
    }
    // Moves only after every digit has been checked: asked for two digits, "1x" consumes nothing.
    at_ += count;
    return value;
  }
  // One to `most` digits.
  std::optional<int> some_digits(std::size_t most) {
    std::size_t count = 0;
    while (count < most && at_ + count < text_.size() && support::is_ascii_digit(text_[at_ + count])) ++count;
    if (count == 0) return std::nullopt;
    // These digits have just been counted, so this read succeeds. With `most` 2, "123" gives 12
    // and leaves "3".
    return digits(count);
  }
  void skip_digits() {
    while (at_ < text_.size() && support::is_ascii_digit(text_[at_])) ++at_;
  }
  std::optional<std::size_t> word_of(std::span<const std::string_view> words) {
    // The first match in list order wins and case counts, so "mon" does not match "Mon". In a list
    // where one word begins another, the longer would have to stand first.
    for (std::size_t index = 0; index < words.size(); ++index) {
      if (text_.substr(at_).starts_with(words[index])) {
        at_ += words[index].size();
        return index;
      }
    }
    return std::nullopt;
  }
  void skip_spaces() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  std::string_view rest() const { return text_.substr(at_); }
  // Has no bounds check: the caller must know that this many characters remain, as read_fields
  // does from its length test.
  void skip(std::size_t count) { at_ += count; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<std::int64_t> seconds_of(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const chrono::year_month_day date{chrono::year(year), chrono::month(static_cast<unsigned>(month)),
                                    chrono::day(static_cast<unsigned>(day))};
  // ok() refuses dates that do not exist, such as 30 February. Second 60 is let through for leap
  // seconds and counts as the start of the next minute, so 23:59:60 equals 00:00:00 of the next
  // day.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  const std::int64_t days = chrono::sys_days(date).time_since_epoch().count();
  return days * kDay + hour * 3600 + minute * 60 + second;
}

// Numbers as they were read, not yet checked against the calendar or the clock; seconds_of does
// that.
struct Fields {
  int year, month, day, hour, minute, second;
};

// "YYYY-MM-DD", one of `separators`, "HH:MM:SS". Every record's lifecycle times are read back, so the fixed layout is
// read in place.
std::optional<Fields> read_fields(Reader& in, std::string_view separators) {
  const std::string_view text = in.rest();
  // The length test stands first, so the fixed indexes here and below lie inside the text. The
  // separator at index 10 is "T", "t" or a space for RFC 3339 and a space alone for SQL.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || separators.find(text[10]) == std::string_view::npos ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  bool digits = true;
  const auto number = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t index = from; index < from + count; ++index) {
      // A character that is no digit just clears the flag. The number computed from it is
      // meaningless and is dropped by the test after the fields are built.
      digits = digits && support::is_ascii_digit(text[index]);
      value = value * 10 + (text[index] - '0');
    }
    return value;
  };
  const Fields fields{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
  if (!digits) return std::nullopt;
  // The reader moves only on success, past the seconds, which leaves the fraction and zone to the
  // caller.
  in.skip(19);
  return fields;
}

std::optional<std::int64_t> seconds_of(const Fields& fields) {
  return seconds_of(fields.year, fields.month, fields.day, fields.hour, fields.minute, fields.second);
}

// A zone is required: "2024-03-05 13:07:09" without one is refused here and left to read_sql.
std::optional<std::int64_t> read_rfc3339(std::string_view text) {
  Reader in(text);
  const auto fields = read_fields(in, "Tt ");
  if (!fields) return std::nullopt;
  if (in.literal('.')) {
    // At least one digit must follow the point. The fraction is then passed over and does not
    // count in the result.
    if (!in.some_digits(1)) return std::nullopt;
    in.skip_digits();
  }
  std::int64_t offset = 0;
  if (!in.one_of("Zz")) {
    const bool negative = in.literal('-');
    if (!negative && !in.literal('+')) return std::nullopt;
    const auto hours = in.digits(2);
    if (!hours || !in.literal(':')) return std::nullopt;
    const auto minutes = in.digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    offset = (*hours * 3600 + *minutes * 60) * (negative ? -1 : 1);
  }
  if (!in.done()) return std::nullopt;
  const auto local = seconds_of(*fields);
  if (!local) return std::nullopt;
  // Local time runs ahead of UTC by the offset, so the offset is subtracted: 13:07:09+01:00 is
  // 12:07:09 UTC.
  return *local - offset;
}

// "Tue, 5 Mar 2024 13:07:09 +0100", the weekday optional; also "GMT", "UT" and "Z" as zones.
std::optional<std::int64_t> read_rfc2822(std::string_view text, bool gmt_only) {
  Reader in(text);
  in.skip_spaces();
  // The weekday is consumed but not compared with the date.
  if (in.word_of(kWeekdays)) {
    if (!in.literal(',')) return std::nullopt;
    in.skip_spaces();
  }
  const auto day = gmt_only ? in.digits(2) : in.some_digits(2);
  if (!day || !in.literal(' ')) return std::nullopt;
  const auto month = in.word_of(kMonths);
  if (!month || !in.literal(' ')) return std::nullopt;
  const auto year = in.digits(4);
  if (!year || !in.literal(' ')) return std::nullopt;
  const auto hour = in.digits(2);
  if (!hour || !in.literal(':')) return std::nullopt;
  const auto minute = in.digits(2);
  if (!minute || !in.literal(':')) return std::nullopt;
  const auto second = in.digits(2);
  if (!second || !in.literal(' ')) return std::nullopt;
  std::int64_t offset = 0;
  constexpr std::string_view kZones[] = {"GMT", "UT", "Z"};
  if (gmt_only) {
    // first(1) is "GMT" alone, so that entry has to stay at the front of kZones.
    if (!in.word_of(std::span(kZones).first(1))) return std::nullopt;
  } else if (!in.word_of(kZones)) {
    const bool negative = in.literal('-');
    if (!negative && !in.literal('+')) return std::nullopt;
    const auto hours = in.digits(2);
    const auto minutes = in.digits(2);
    if (!hours || !minutes || *minutes > 59) return std::nullopt;
    offset = (*hours * 3600 + *minutes * 60) * (negative ? -1 : 1);
    // The hours have no limit of their own above; this test keeps the offset under one day, so
    // "+2359" passes and "+2400" does not.
    if (offset <= -kDay || offset >= kDay) return std::nullopt;
  }
  if (!in.done()) return std::nullopt;
  const auto local = seconds_of(*year, static_cast<int>(*month) + 1, *day, *hour, *minute, *second);
  if (!local) return std::nullopt;
  return *local - offset;
}

std::optional<std::int64_t> read_sql(std::string_view text) {
  Reader in(text);
  const auto fields = read_fields(in, " ");
  // Nothing may follow the seconds, so a text with a fraction or a zone is refused.
  if (!fields || !in.done()) return std::nullopt;
  return seconds_of(*fields);
}

// "%Y-%m-%d", "%d/%m/%Y", "%d.%m.%Y" or "%Y%m%d", at midnight.
std::optional<std::int64_t> read_date(std::string_view text) {
  // Reads one shape from the start of the text with a fresh Reader. A separator of '\0' means
  // none: the tests on it are skipped and the digits are read back to back.
  const auto read = [text](bool year_first, char separator) -> std::optional<std::int64_t> {
    Reader in(text);
    std::optional<int> year;
    std::optional<int> day;
    if (year_first) {
      year = in.digits(4);
    } else {
      day = in.digits(2);
    }
    if (!(year || day) || (separator && !in.literal(separator))) return std::nullopt;
    const auto month = in.digits(2);
    if (!month || (separator && !in.literal(separator))) return std::nullopt;
    if (year_first) {
      day = in.digits(2);
    } else {
      year = in.digits(4);
    }
    if (!year || !day || !in.done()) return std::nullopt;
    return seconds_of(*year, *month, *day);
  };
  if (auto seconds = read(true, '-')) return seconds;
  if (auto seconds = read(false, '/')) return seconds;
  if (auto seconds = read(false, '.')) return seconds;
  return read(true, '\0');
}

std::optional<std::int64_t> read_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (const char character : text) {
    // Lets only the characters of a decimal number through to the parser, so "inf", "nan" and
    // texts with spaces end here.
    if (!support::is_ascii_digit(character) && std::string_view("+-.eE").find(character) == std::string_view::npos) {
      return std::nullopt;
    }
  }
  const auto number = support::parse_float(text);
  // The exponent can still exceed the range of a double, as in "1e999"; an infinite result is
  // refused.
  if (!number || !__builtin_isfinite(*number)) return std::nullopt;
  return support::saturating_cast<std::int64_t>(*number);
}

// Template arguments ----------------------------------------------------------------------------------------------

std::int64_t amount(const json::Object& arguments, std::string_view name) {
  const json::Value* value = arguments.if_contains(name);
  // A missing amount or a real moves nothing: `days` of 1.5, or even 2.0, counts as 0.
  if (!value || value->is_double()) return 0;
  return json::as_i64(*value).value_or(0);
}

Result<std::int64_t> seconds_in(const json::Object& arguments, std::string_view name, std::int64_t unit) {
  std::int64_t seconds = 0;
  // Two ways to be out of range: 10^15 days overflow 64 bits in the product, while 2 * 10^11 days
  // fit but pass the duration limit. An `hours` of 2 gives 7200.
  if (__builtin_mul_overflow(amount(arguments, name), unit, &seconds) || seconds > kDurationLimit ||
      seconds < -kDurationLimit) {
    return Failure(TarnwhiskError::msg(fmt::format("`{}` is out of range for a duration", name)));
  }
  return seconds;
}

Result<std::int64_t> shift_of(const json::Object& arguments, bool days_only) {
  std::int64_t total = TRY(seconds_in(arguments, "days", kDay));
  if (!days_only) {
    // Each part lies within the duration limit, so the sum of four stays far inside 64 bits and
    // one range check at the end is enough. Signs may be mixed: 1 day and -2 hours give 79,200
    // seconds.
    total += TRY(seconds_in(arguments, "hours", 3600));
    total += TRY(seconds_in(arguments, "minutes", 60));
    total += TRY(seconds_in(arguments, "seconds", 1));
  }
  if (total > kDurationLimit || total < -kDurationLimit) {
    return Failure(TarnwhiskError::msg("the total duration is out of range"));
  }
  return total;
}

Result<json::Value> now_shifted(const json::Object& arguments, std::int64_t sign, bool days_only) {
  // The shift is bounded by the duration limit, so changing its sign cannot overflow; adding it to
  // the clock is checked separately below.
  const std::int64_t shift = TRY(shift_of(arguments, days_only)) * sign;
  const Instant now = clock_now();
  std::int64_t seconds = 0;
  if (__builtin_add_overflow(now.seconds, shift, &seconds)) {
    return Failure(TarnwhiskError::msg("the resulting date cannot be represented"));
  }
  auto moment = jinja::moment_at(seconds, now.nanoseconds);
  if (!moment) return Failure(TarnwhiskError::msg("the resulting date cannot be represented"));
  std::string_view pattern = days_only ? "%Y-%m-%d" : "%Y-%m-%dT%H:%M:%S%.3fZ";
  if (!days_only) {
    // `format` is read for the full timestamp only; the date form keeps its pattern whatever the
    // arguments say. A `format` that is not a string leaves the default.
    if (const auto format = json::as_string(arguments.if_contains("format"))) pattern = *format;
  }
  auto text = jinja::format_moment(pattern, *moment);
  if (!text) return Failure(TarnwhiskError::msg(text.error().message()));
  return json::Value(*text);
}

}  // namespace

const Instant& anchor() {
  // Initialised once, at the first call, even if several threads arrive together.
  static const Instant instant = clock_now();
  return instant;
}

Instant drawn_moment() {
  const Instant& present = anchor();
  // The upper bound is exclusive, so the + 1 lets the full five years be drawn.
  const auto back = static_cast<std::int64_t>(TarnRng().random_range_64<std::uint64_t>(0, kFiveYears + 1));
  return {present.seconds - back, present.nanoseconds};
}

std::string write_timestamp(const Instant& instant, TimestampFormat format) {
  const Civil at = civil(instant.seconds);
  switch (format) {
    case TimestampFormat::rfc3339_offset: {
      const std::int32_t offset = pick(kOffsets);
      // The clock fields are moved by the offset that is then written, so the text still names the
      // same instant: with 3600, 12:07:09 UTC is written as 13:07:09.
      const Civil local = civil(instant.seconds + offset);
      return fmt::format("{}T{}{}", date_part(local), time_part(local), jinja::offset_text(offset, true));
    }
    case TimestampFormat::rfc3339_millis:
      return fmt::format("{}T{}.{:03}Z", date_part(at), time_part(at), instant.nanoseconds / 1'000'000);
    case TimestampFormat::rfc3339_nanos: {
      // The drawn value takes the place of the instant's own nanoseconds, so writing one instant
      // twice can give two fractions.
      const std::uint64_t nanoseconds = pick_below(1'000'000'000);
      return fmt::format("{}T{}.{:09}Z", date_part(at), time_part(at), nanoseconds);
    }
    case TimestampFormat::sql: return fmt::format("{} {}", date_part(at), time_part(at));
    case TimestampFormat::rfc2822: return rfc2822(at, "+0000");
    case TimestampFormat::http: return rfc2822(at, "GMT");
    case TimestampFormat::epoch_fractional: {
      const std::uint64_t microseconds = pick_below(1'000'000);
      return fmt::format("{}.{:06}", instant.seconds, microseconds);
    }
    // Leaves the switch for the plain form, which ends in "Z" and has no fraction.
    case TimestampFormat::rfc3339: break;
  }
  return date_part(at) + 'T' + time_part(at) + 'Z';
}

std::string write_date(const Instant& instant, DateFormat format) {
  const Civil at = civil(instant.seconds);
  switch (format) {
    case DateFormat::slash: return fmt::format("{:02}/{:02}/{:04}", at.day, at.month, at.year);
    case DateFormat::dotted: return fmt::format("{:02}.{:02}.{:04}", at.day, at.month, at.year);
    case DateFormat::compact: return fmt::format("{:04}{:02}{:02}", at.year, at.month, at.day);
    case DateFormat::iso: break;
  }
  return date_part(at);
}

std::string write_rfc3339(const Instant& instant) {
  const Civil at = civil(instant.seconds);
  std::string fraction;
  // Picks the shortest fraction that loses nothing. Milliseconds are tested first, since a
  // multiple of 1,000,000 is also one of 1,000: 250,000,000 gives ".250", 250,500,000 gives
  // ".250500" and 1 gives ".000000001".
  if (instant.nanoseconds % 1'000'000 == 0 && instant.nanoseconds != 0) {
    fraction = fmt::format(".{:03}", instant.nanoseconds / 1'000'000);
  } else if (instant.nanoseconds % 1'000 == 0 && instant.nanoseconds != 0) {
    fraction = fmt::format(".{:06}", instant.nanoseconds / 1'000);
  } else if (instant.nanoseconds != 0) {
    fraction = fmt::format(".{:09}", instant.nanoseconds);
  }
  return fmt::format("{}T{}{}+00:00", date_part(at), time_part(at), fraction);
}

// The number reader comes last because a compact date is made of digits too: "20240305" is
// midnight of 5 March 2024, or 1,709,596,800, while "1709640429" is too long for a date and is
// taken as seconds.
std::optional<std::int64_t> instant_of(std::string_view text) {
  if (auto seconds = read_rfc3339(text)) return seconds;
  if (auto seconds = read_rfc2822(text, false)) return seconds;
  if (auto seconds = read_sql(text)) return seconds;
  if (auto seconds = read_rfc2822(text, true)) return seconds;
  if (auto seconds = read_date(text)) return seconds;
  return read_number(text);
}

std::string fake_time() {
  // Separate statements fix the order of the draws; as arguments of one call they could be
  // evaluated in any order.
  const std::uint64_t hour = pick_below(24);
  const std::uint64_t minute = pick_below(60);
  const std::uint64_t second = pick_below(60);
  return fmt::format("{:02}:{:02}:{:02}", hour, minute, second);
}

std::string fake_relative_time() { return std::string(pick(kRelativeTimes)); }

std::string fake_iso_date() { return write_date(drawn_moment(), DateFormat::iso); }

Result<json::Value> now_plus(const json::Object& arguments) { return now_shifted(arguments, 1, false); }

// The sign applies to the total, so negative amounts move the time forward here.
Result<json::Value> now_minus(const json::Object& arguments) { return now_shifted(arguments, -1, false); }

Result<json::Value> fake_iso_date_offset(const json::Object& arguments) { return now_shifted(arguments, 1, true); }

}  // namespace tarnwhisk::fake_data::datetime
