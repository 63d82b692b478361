/*
 * Reads, shifts and prints moments for the template language. A `Moment` keeps its instant as UTC
 * seconds, with the offset and zone name beside it, so `in_zone` changes only how the moment is
 * written. `read_moment` accepts a count of seconds or a calendar text, and `format_moment` has a
 * `Formatter` expand a pattern of `%` specifiers over the calendar fields that `civil_of` derives
 * once. Both the instant and the local time are held to the years 0 to 9999, which the printing
 * and the calendar types rely on.
 */
#include "jinja/date_format.h"

#include <chrono>

#include <cctz/time_zone.h>

#include "support/ascii.h"
#include "support/number.h"
#include "support/regex.h"

namespace tarnwhisk::jinja {
namespace {

using namespace std::chrono;

// Years 0 to 9999, so that every year prints in four digits and the calendar arithmetic stays in range. A moment
// keeps to them both as an instant and in the offset it is written in.
constexpr std::int64_t kFirstSecond = -62167219200;
// The last second of 31 December 9999 in UTC; both bounds are themselves allowed.
constexpr std::int64_t kLastSecond = 253402300799;

bool in_years(std::int64_t seconds) { return seconds >= kFirstSecond && seconds <= kLastSecond; }

// Indexed by `Civil::weekday`, so Sunday must stay first; the short names are the first three
// letters of these.
constexpr std::string_view kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::string_view kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};

// The calendar fields of a moment, in its own offset.
struct Civil {
  std::int64_t year;
  unsigned month, day, hour, minute, second;
  unsigned weekday;      // 0 for Sunday.
  unsigned day_of_year;  // From 0.
  // Differs from `year` for some days around New Year, and is -1 for 1 January of year 0, a
  // Saturday.
  std::int64_t iso_year;
  unsigned iso_week;
};

Civil civil_of(const Moment& moment) {
  const std::int64_t local = moment.seconds + moment.offset;
  // Rounds down, where plain division would round towards zero. For a local time of -1 this gives
  // day -1 and second 86399 within it, which is 23:59:59 on 31 December 1969.
  const std::int64_t days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const std::int64_t in_day = local - days * 86400;
  const sys_days date{std::chrono::days(days)};
  const year_month_day ymd(date);
  const auto day_of_year = static_cast<unsigned>((date - sys_days(ymd.year() / January / 1)).count());
  const unsigned weekday = std::chrono::weekday(date).c_encoding();
  // The ISO week belongs to the year of its Thursday.
  const sys_days thursday = date - std::chrono::days((weekday + 6) % 7) + std::chrono::days(3);
  // Friday 1 January 2021 has weekday 5, so its Monday is 4 days back and its Thursday is 31
  // December 2020. That is day 365 from 0 of a leap year, and 365 / 7 + 1 makes it week 53 of
  // 2020.
  const year iso_year = year_month_day(thursday).year();
  const auto iso_week = static_cast<unsigned>((thursday - sys_days(iso_year / January / 1)).count() / 7 + 1);
  return Civil{.year = static_cast<int>(ymd.year()),
               .month = static_cast<unsigned>(ymd.month()),
               .day = static_cast<unsigned>(ymd.day()),
               .hour = static_cast<unsigned>(in_day / 3600),
               .minute = static_cast<unsigned>(in_day / 60 % 60),
               .second = static_cast<unsigned>(in_day % 60),
               .weekday = weekday,
               .day_of_year = day_of_year,
               .iso_year = static_cast<int>(iso_year),
               .iso_week = iso_week};
}

// The width counts digits only and the sign goes before the padding, so -1 at width 4 prints as
// `-0001`. A longer number is never cut, and a `padding` of 0 means none.
void pad(std::string& out, std::int64_t number, int width, char padding) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  if (number < 0) out += '-';
  if (padding != 0) {
    for (int missing = width - static_cast<int>(digits.size()); missing > 0; --missing) out += padding;
  }
  out += digits;
}

// Filled to nine digits first, then cut without rounding: 5,000,000 nanoseconds at 3 digits gives
// `005`. The value must be below 1,000,000,000 for the digits to line up.
std::string fraction(std::uint32_t nanoseconds, int digits) {
  std::string all = fmt::format("{:09}", nanoseconds);
  return all.substr(0, static_cast<std::size_t>(digits));
}

// Serves for one `run`, which moves the output away, and holds the moment by reference, so the
// moment must outlive it.
class Formatter {
 public:
  Formatter(const Moment& moment) : moment_(moment), civil_(civil_of(moment)) {}

  Outcome<std::string> run(std::string_view pattern) {
    for (std::size_t at = 0; at < pattern.size(); ++at) {
      if (pattern[at] != '%') {
        out_ += pattern[at];
        continue;
      }
      const std::size_t start = at;
      bool unpadded = false;
      if (at + 1 < pattern.size() && pattern[at + 1] == '-') {
        unpadded = true;
        ++at;
      }
      // At the end of the pattern this is empty, which `convert` refuses, so a lone trailing `%`
      // is an error.
      std::string_view conversion = pattern.substr(at + 1, 1);
      if (conversion == ":") conversion = pattern.substr(at + 1, 2);
      // Two characters for `.f`, three for the forms with a digit such as `.3f`.
      if (conversion == ".") conversion = pattern.substr(at + 1, pattern.substr(at + 2).starts_with('f') ? 2 : 3);
      if (!convert(conversion, unpadded)) {
        // Counts from the `%`, so that a `-` flag shows in the message too.
        return render_error("Unknown date specifier `{}`", pattern.substr(start, at + 1 + conversion.size() - start));
      }
      // Stops on the last character of the specifier; the loop's own increment then moves past it.
      at += conversion.size();
    }
    return std::move(out_);
  }

 private:
  void number(std::int64_t value, int width, bool unpadded, char padding = '0') {
    pad(out_, value, width, unpadded ? '\0' : padding);
  }

  bool convert(std::string_view conversion, bool unpadded) {
    const Civil& c = civil_;
    // Midnight and noon both print as 12, and 13 prints as 1.
    const unsigned hour12 = c.hour % 12 == 0 ? 12 : c.hour % 12;
    // Longer specifiers are settled here, because the switch below looks only at the first
    // character.
    if (conversion.size() > 1) {
      if (conversion == ".f") {
        if (moment_.nanoseconds == 0) return true;
        // The shortest of 3, 6 or 9 digits that loses nothing: 1,500,000 nanoseconds is not whole
        // milliseconds but is whole microseconds, so it prints `.001500`. A zero fraction prints
        // nothing, not even the point.
        const int digits = moment_.nanoseconds % 1'000'000 == 0 ? 3 : moment_.nanoseconds % 1000 == 0 ? 6 : 9;
        out_.append(".").append(fraction(moment_.nanoseconds, digits));
        return true;
      }
      if (conversion == ".3f" || conversion == ".6f" || conversion == ".9f") {
        out_.append(".").append(fraction(moment_.nanoseconds, conversion[1] - '0'));
        return true;
      }
      if (conversion == ":z") {
        out_ += offset_text(moment_.offset, true);
        return true;
      }
      return false;
    }
    switch (conversion.empty() ? '\0' : conversion[0]) {
      case 'a': out_ += kWeekdays[c.weekday].substr(0, 3); break;
      case 'A': out_ += kWeekdays[c.weekday]; break;
      case 'b':
      case 'h': out_ += kMonths[c.month - 1].substr(0, 3); break;
      case 'B': out_ += kMonths[c.month - 1]; break;
      case 'c': return expand("%a %b %e %H:%M:%S %Y");
      case 'C': number(c.year / 100, 2, unpadded); break;
      case 'd': number(c.day, 2, unpadded); break;
      case 'D': return expand("%m/%d/%y");
      case 'e': number(c.day, 2, unpadded, ' '); break;
      case 'F': return expand("%Y-%m-%d");
      case 'g': number(c.iso_year % 100, 2, unpadded); break;
      case 'G': number(c.iso_year, 4, unpadded); break;
      case 'H': number(c.hour, 2, unpadded); break;
      case 'I': number(hour12, 2, unpadded); break;
      case 'j': number(c.day_of_year + 1, 3, unpadded); break;
      case 'm': number(c.month, 2, unpadded); break;
      case 'M': number(c.minute, 2, unpadded); break;
      case 'n': out_ += '\n'; break;
      case 'p': out_ += c.hour < 12 ? "AM" : "PM"; break;
      case 'r': return expand("%I:%M:%S %p");
      case 'R': return expand("%H:%M");
      // The instant itself, so the offset does not affect it.
      case 's': out_ += std::to_string(moment_.seconds); break;
      case 'S': number(c.second, 2, unpadded); break;
      case 't': out_ += '\t'; break;
      case 'T':
      case 'X': return expand("%H:%M:%S");
      case 'u': number(c.weekday == 0 ? 7 : c.weekday, 1, unpadded); break;
      // Weeks start on Sunday, and days before the first one are in week 0. In 2021, Friday 1
      // January gives (0 + 7 - 5) / 7 = 0 and Sunday 3 January gives (2 + 7 - 0) / 7 = 1. Adding 7
      // first keeps the unsigned subtraction from wrapping.
      case 'U': number((c.day_of_year + 7 - c.weekday) / 7, 2, unpadded); break;
      case 'V': number(c.iso_week, 2, unpadded); break;
      case 'w': number(c.weekday, 1, unpadded); break;
      // The same count with weeks from Monday: `(weekday + 6) % 7` is the number of days since
      // Monday.
      case 'W': number((c.day_of_year + 7 - (c.weekday + 6) % 7) / 7, 2, unpadded); break;
      case 'x': return expand("%m/%d/%y");
      case 'y': number(c.year % 100, 2, unpadded); break;
      case 'Y': number(c.year, 4, unpadded); break;
      case 'z': out_ += offset_text(moment_.offset, false); break;
      case 'Z': out_ += moment_.zone; break;
      case 'f': out_ += fraction(moment_.nanoseconds, 9); break;
      case '%': out_ += '%'; break;
      default: return false;
    }
    return true;
  }

  // The result is dereferenced unchecked, so the patterns passed in must hold only specifiers that
  // `convert` knows. A `-` flag on the outer specifier does not reach the inner ones.
  bool expand(std::string_view pattern) {
    Formatter inner(moment_);
    out_ += *inner.run(pattern);
    return true;
  }

  const Moment& moment_;
  Civil civil_;
  std::string out_;
};

// Reads `count` digits at `at`, which moves past them.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
  // On failure `at` may already have moved over some digits, so callers give up instead of trying
  // another reading from there.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t end = at + count; at < end; ++at) {
    if (!support::is_ascii_digit(text[at])) return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

std::optional<std::int32_t> read_offset(std::string_view text) {
  // Exactly a sign, two digits, a colon and two digits; the length is tested first because the
  // indexing relies on it. `-05:30` gives -19800.
  if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || text[3] != ':') return std::nullopt;
  std::size_t at = 1;
  const auto hours = digits(text, at, 2);
  ++at;
  const auto minutes = digits(text, at, 2);
  if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
  const std::int32_t offset = *hours * 3600 + *minutes * 60;
  return text[0] == '-' ? -offset : offset;
}

std::optional<Moment> read_calendar(std::string_view text) {
  std::size_t at = 0;
  const auto year = digits(text, at, 4);
  if (!year || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto month = digits(text, at, 2);
  if (!month || at >= text.size() || text[at++] != '-') return std::nullopt;
  const auto day = digits(text, at, 2);
  if (!day) return std::nullopt;
  const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                            std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses days such as 30 February, which the conversion to `sys_days` would otherwise turn into
  // some other date.
  if (!date.ok()) return std::nullopt;
  Moment moment;
  moment.seconds = sys_days(date).time_since_epoch().count() * std::int64_t{86400};
  // A date alone stands for its midnight, with the offset left at its default.
  if (at == text.size()) return moment;
  if (text[at] != 'T' && text[at] != 't' && text[at] != ' ') return std::nullopt;
  ++at;
  const auto hour = digits(text, at, 2);
  if (!hour || at >= text.size() || text[at++] != ':') return std::nullopt;
  const auto minute = digits(text, at, 2);
  if (!minute || at >= text.size() || text[at++] != ':') return std::nullopt;
  const auto second = digits(text, at, 2);
  // A second of 60, as in a leap second, is accepted and carries over: 23:59:60 is the same
  // instant as the following midnight.
  if (!second || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  moment.seconds += *hour * 3600 + *minute * 60 + *second;
  if (at < text.size() && text[at] == '.') {
    const std::size_t begin = ++at;
    while (at < text.size() && support::is_ascii_digit(text[at])) ++at;
    if (at == begin) return std::nullopt;
    // Digits after the ninth are dropped and missing ones filled with zeros, so `.5` becomes
    // 500,000,000. Nine digits always fit 32 bits, hence the unchecked dereference.
    std::string nine(text.substr(begin, std::min<std::size_t>(at - begin, 9)));
    nine.resize(9, '0');
    moment.nanoseconds = *support::parse_integer<std::uint32_t>(nine);
  }
  const std::string_view rest = text.substr(at);
  if (rest.empty()) return moment;
  if (rest == "Z" || rest == "z") return moment;
  const auto offset = read_offset(rest);
  if (!offset) return std::nullopt;
  // The text gives local time, which is UTC plus the offset: 12:00:00+02:00 is stored as 10:00:00
  // with offset 7200, and `civil_of` adds it back for printing.
  moment.seconds -= *offset;
  moment.offset = *offset;
  moment.zone = offset_text(*offset, true);
  return moment;
}

// A text from a request in a message, which stays on one line: quoted as debug texts are when it holds a line break.
std::string shown(std::string_view text) {
  if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
  return support::debug_quote(text);
}

// A name such as "America/Argentina/Buenos_Aires": the zone database is a tree of files, and a name from a request
// must not reach outside it.
bool is_zone_name(std::string_view zone) {
  // A leading slash would make the name an absolute path.
  if (zone.empty() || zone.size() > 64 || zone.starts_with('/') || zone.contains("..")) return false;
  return std::ranges::all_of(zone,
                             [](char c) { return support::is_ascii_alnum(c) || std::string_view("/_+-").contains(c); });
}

// The moment as written in its offset, which may carry it past the first or the last year.
Outcome<Moment> within_years(Moment moment, std::string_view zone) {
  // The last allowed second is fine in UTC but falls in year 10000 at `+01:00`, so it fails here.
  if (!in_years(support::saturating_add<std::int64_t>(moment.seconds, moment.offset))) {
    return render_error("Value `{}` is out of range for `date` in `{}`", moment.seconds, shown(zone));
  }
  return moment;
}

}  // namespace

std::string offset_text(std::int32_t offset, bool colon) {
  // The sign is taken off first, since for -1800 the hours come to 0 and could not carry it; the
  // result is `-00:30`. Odd seconds in an offset are not printed.
  const std::int32_t magnitude = offset < 0 ? -offset : offset;
  return fmt::format("{}{:02}{}{:02}", offset < 0 ? '-' : '+', magnitude / 3600, colon ? ":" : "", magnitude / 60 % 60);
}

Outcome<std::string> format_moment(std::string_view pattern, const Moment& moment) {
  return Formatter(moment).run(pattern);
}

Outcome<Moment> read_moment(std::string_view text) {
  // Whole numbers are tried first, so `2024` means 2024 seconds after the epoch and not a year.
  if (const auto seconds = support::parse_integer<std::int64_t>(text)) return moment_at(*seconds);
  if (auto moment = read_calendar(text)) {
    // Four digits bound the written year, but the offset can still push the instant out:
    // `0000-01-01T00:00:00+01:00` is an hour before the first second.
    if (!in_years(moment->seconds)) return render_error("Value `{}` is out of range for `date`", shown(text));
    return *std::move(moment);
  }
  return render_error("Value `{}` is not a date or time", shown(text));
}

Outcome<Moment> moment_at(std::int64_t seconds, std::uint32_t nanoseconds) {
  if (!in_years(seconds)) return render_error("Value `{}` is out of range for `date`", seconds);
  return Moment{.seconds = seconds, .nanoseconds = nanoseconds};
}

Outcome<Moment> in_zone(Moment moment, std::string_view zone) {
  if (zone == "UTC" || zone == "Z") {
    moment.offset = 0;
    moment.zone = "UTC";
    return moment;
  }
  if (const auto offset = read_offset(zone)) {
    moment.offset = *offset;
    moment.zone = std::string(zone);
    return within_years(std::move(moment), zone);
  }
  cctz::time_zone named;
  // The name is checked before the lookup, so a refused one never reaches the zone database.
  if (!is_zone_name(zone) || !cctz::load_time_zone(std::string(zone), &named)) {
    return render_error("Value `{}` is out of range for `timezone`", shown(zone));
  }
  // Built in whole seconds, because a clock counting 64-bit nanoseconds reaches only about 292
  // years either side of 1970.
  const auto instant = std::chrono::time_point_cast<cctz::seconds>(std::chrono::system_clock::from_time_t(0)) +
                       cctz::seconds(moment.seconds);
  // Offset and abbreviation depend on the instant: New York gives -18000 and `EST` in winter,
  // -14400 and `EDT` in summer.
  const cctz::time_zone::absolute_lookup found = named.lookup(instant);
  moment.offset = found.offset;
  moment.zone = found.abbr;
  return within_years(std::move(moment), zone);
}

}  // namespace tarnwhisk::jinja
