// The `date` filter.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "jinja/date_format.h"
#include "jinja/standard.h"
#include "support/number.h"

namespace tarnwhisk::jinja {
namespace {

// Unix seconds with a fraction, read as the decimal they were written in (the shortest that reads back as the same
// double) to the nearest nanosecond. The binary fraction itself would lose what was written: 1709644029.123 is held as
// 1709644029.1229999065..., whose milliseconds are .122.
Outcome<Moment> moment_of_seconds(double seconds) {
  constexpr std::int64_t kSecond = 1'000'000'000;
  // Room for the longest fixed form of a double, some 330 digits.
  char text[512];
  const auto written = std::to_chars(text, text + sizeof text, std::abs(seconds), std::chars_format::fixed);
  if (written.ec != std::errc()) return moment_at(INT64_MAX);
  const std::string_view digits(text, written.ptr);
  const std::size_t point = std::min(digits.find('.'), digits.size());
  auto whole = static_cast<std::int64_t>(support::parse_integer<std::uint64_t>(digits.substr(0, point)).value_or(0));
  const std::string_view fraction = digits.substr(std::min(point + 1, digits.size()));
  std::int64_t nanoseconds = 0;
  for (std::size_t at = 0; at < 9; ++at)
    nanoseconds = nanoseconds * 10 + (at < fraction.size() ? fraction[at] - '0' : 0);
  if (fraction.size() > 9 && fraction[9] >= '5') ++nanoseconds;
  if (nanoseconds == kSecond) {
    ++whole;
    nanoseconds = 0;
  }
  // Before the epoch, the fraction still counts forward from a whole second: -1.5 is 1.5 s before, at -2 s and 0.5.
  if (seconds < 0 && nanoseconds > 0) return moment_at(-whole - 1, static_cast<std::uint32_t>(kSecond - nanoseconds));
  return moment_at(seconds < 0 ? -whole : whole, static_cast<std::uint32_t>(nanoseconds));
}

Outcome<Moment> moment_of(const Value& input) {
  switch (input.kind()) {
    case Value::Kind::Integer: {
      const Integer seconds = input.as_integer();
      if (seconds < INT64_MIN || seconds > INT64_MAX) {
        return render_error("Value `{}` is out of range for `date`", integer_text(seconds));
      }
      return moment_at(static_cast<std::int64_t>(seconds));
    }
    case Value::Kind::Float: {
      const double seconds = input.as_float();
      if (!std::isfinite(seconds) || std::abs(seconds) > 1e15) return moment_at(INT64_MAX);
      return moment_of_seconds(seconds);
    }
    case Value::Kind::String: return read_moment(input.as_string());
    default: return type_error("string", input);
  }
}

}  // namespace

void add_date_filter(Environment& environment) {
  environment.add_filter("date", [](const Value& input, const Arguments& arguments) -> Outcome<Value> {
    const std::string_view pattern = TRY(arguments.string_or("format", "%Y-%m-%d"));
    Moment moment = TRY(moment_of(input));
    if (const Value* zone = arguments.find("timezone"))
      moment = TRY(in_zone(std::move(moment), TRY(expect_string(*zone))));
    return Value(TRY(format_moment(pattern, moment)));
  });
}

}  // namespace tarnwhisk::jinja
