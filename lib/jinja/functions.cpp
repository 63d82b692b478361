// The functions `range`, `throw` and `now`.

#include <chrono>

#include "jinja/budget.h"
#include "jinja/date_format.h"
#include "jinja/limits.h"
#include "jinja/standard.h"

namespace tarnwhisk::jinja {
namespace {

// The element count is worked out first and the array is then filled by multiplication, so the end
// itself is left out. `range(end=10, step_by=3)` has span 10 and stride 3, hence (10 + 2) / 3 = 4
// elements: 0, 3, 6, 9.
Outcome<Value> range(const Arguments& arguments) {
  const Integer end = TRY(arguments.i64("end"));
  const Integer start = arguments.find("start") ? TRY(arguments.i64("start")) : 0;
  const Integer step = arguments.find("step_by") ? TRY(arguments.i64("step_by")) : 1;
  if (step == 0) return render_error("Value `0` is out of range for `step_by`");
  // Span and stride are both taken in the direction of the step, so one division that rounds up
  // serves both ways: start 10, end 0, step -4 gives (10 + 3) / 4 = 3 elements, 10, 6 and 2. If
  // the step leads away from the end, the span is not positive and the array is empty.
  const Integer span = step > 0 ? end - start : start - end;
  const Integer stride = step > 0 ? step : -step;
  const Integer count = span <= 0 ? 0 : (span + stride - 1) / stride;
  // Tested before `reserve`, so a range over the limit allocates nothing.
  if (count > static_cast<Integer>(kMaxRangeSize)) return limit_exceeded("100000 elements in a range");
  std::vector<Value> items;
  items.reserve(static_cast<std::size_t>(count));
  for (Integer at = 0; at < count; ++at) items.emplace_back(start + at * step);
  return Value::array(std::move(items));
}

Outcome<Value> now(const Arguments& arguments) {
  const bool timestamp = TRY(arguments.bool_or("timestamp", false));
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  if (timestamp) return Value(seconds.count());
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  const Moment moment = TRY(moment_at(seconds.count(), static_cast<std::uint32_t>(nanoseconds.count())));
  return Value(TRY(format_moment("%Y-%m-%dT%H:%M:%S%.3fZ", moment)));
}

}  // namespace

void add_standard_functions(Environment& environment) {
  environment.add_function("range", range);
  // Each path returns an error, which is how the template is stopped; an undefined message reports
  // itself as undefined instead of being printed.
  environment.add_function("throw", [](const Arguments& arguments) -> Outcome<Value> {
    const Value* message = TRY(arguments.required("message"));
    if (message->is_undefined()) return std::unexpected(undefined_error(message->as_undefined()));
    return std::unexpected(Error::plain(TRY(printed(*message))));
  });
  environment.add_function("now", now);
}

}  // namespace tarnwhisk::jinja
