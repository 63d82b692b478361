// The `date` filter.

#include <cmath>

#include "jinja/date_format.h"
#include "jinja/standard.h"

namespace tarnwhisk::jinja {
namespace {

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
      const double whole = std::floor(seconds);
      return moment_at(static_cast<std::int64_t>(whole), static_cast<std::uint32_t>((seconds - whole) * 1e9));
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
