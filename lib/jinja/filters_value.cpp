// The filters on any value, numbers and their conversions.

#include <cmath>

#include "jinja/budget.h"
#include "jinja/standard.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"

namespace tarnwhisk::jinja {
namespace {

// Digits in `base`, with an optional sign and, in bases 2, 8 and 16, the prefix of that base. None when they do not
// form a number that fits.
std::optional<Integer> parse_whole(std::string_view text, unsigned base) {
  // The sign comes before the prefix: in base 16, "-0x1F" loses its sign, then "0x", and reads 1 *
  // 16 + 15 = 31, negated at the end.
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const std::string_view prefix = base == 16 ? "0x" : base == 8 ? "0o" : base == 2 ? "0b" : "";
  if (!prefix.empty() && support::starts_with_ignore_case(text, prefix)) text.remove_prefix(2);
  // A sign or a prefix with nothing after it is no number.
  if (text.empty()) return std::nullopt;
  Integer number = 0;
  for (const char c : text) {
    // Letters stand for 10 to 35 in either case. Any other character gets the value `base`, which
    // the next test refuses along with digits too large for the base, such as the 9 of "19" in
    // base 8.
    const unsigned digit = support::is_ascii_digit(c)   ? static_cast<unsigned>(c - '0')
                           : support::is_ascii_alpha(c) ? static_cast<unsigned>(support::ascii_lower(c) - 'a' + 10)
                                                        : base;
    if (digit >= base) return std::nullopt;
    // Each step is checked, so a long run of digits gives none instead of wrapping. The number is
    // built without its sign, which means negating it on return cannot overflow.
    if (__builtin_mul_overflow(number, static_cast<Integer>(base), &number) ||
        __builtin_add_overflow(number, static_cast<Integer>(digit), &number)) {
      return std::nullopt;
    }
  }
  return negative ? -number : number;
}

// Drops the fraction towards zero: -3.9 gives -3.
std::optional<Integer> truncated(double number) {
  // NaN needs the `isfinite` test, as it would slip through the second one: every ordered
  // comparison with it is false. The bound keeps the cast within what the integer type holds.
  if (!std::isfinite(number) || std::abs(number) >= 0x1p126) return std::nullopt;
  return static_cast<Integer>(std::trunc(number));
}

// Input that cannot be read as a number is no failure: it gives `default`, or 0 without one. The
// arguments are checked first, so a bad base fails whatever the input is.
Outcome<Value> to_int(const Value& input, const Arguments& arguments) {
  const Value* fallback = arguments.find("default");
  const Integer base = TRY(arguments.whole_or("base", 10));
  // Ten digits and 26 letters make 36 the largest base.
  if (base < 2 || base > 36) return render_error("Value `{}` is out of range for `base`", integer_text(base));
  std::optional<Integer> number;
  switch (input.kind()) {
    case Value::Kind::Integer: number = input.as_integer(); break;
    case Value::Kind::Float: number = truncated(input.as_float()); break;
    case Value::Kind::Bool: number = input.as_bool() ? 1 : 0; break;
    case Value::Kind::String: {
      const std::string_view text = support::trim(input.as_string());
      number = parse_whole(text, static_cast<unsigned>(base));
      // A decimal text may still be a number with a fraction: "12.7" fails as a whole number, is
      // read as a float and gives 12. In other bases there is no second try.
      if (!number && base == 10) {
        if (const auto real = support::parse_float(text)) number = truncated(*real);
      }
      break;
    }
    default: break;
  }
  if (number) return Value(*number);
  return fallback ? *fallback : Value(0);
}

// Like `to_int`, falls back to `default`, or to 0.0, instead of failing.
Outcome<Value> to_float(const Value& input, const Arguments& arguments) {
  const Value* fallback = arguments.find("default");
  switch (input.kind()) {
    case Value::Kind::Integer:
    case Value::Kind::Float: return Value(input.as_double());
    case Value::Kind::Bool: return Value(input.as_bool() ? 1.0 : 0.0);
    case Value::Kind::String:
      if (const auto real = support::parse_float(support::trim(input.as_string()))) return Value(*real);
      break;
    default: break;
  }
  return fallback ? *fallback : Value(0.0);
}

Outcome<Value> absolute(const Value& input, const Arguments&) {
  if (input.kind() == Value::Kind::Float) return Value(std::abs(input.as_float()));
  if (input.kind() != Value::Kind::Integer) return type_error("number", input);
  const Integer number = input.as_integer();
  Integer negated = 0;
  // The smallest integer has no positive counterpart. The checked subtraction turns that case into
  // an error, where a plain negation would be undefined.
  if (number < 0 && __builtin_sub_overflow(Integer{0}, number, &negated)) {
    return render_error("Cannot compute: integer overflow");
  }
  return Value(number < 0 ? negated : number);
}

Outcome<Value> round(const Value& input, const Arguments& arguments) {
  const std::string_view method = TRY(arguments.string_or("method", "common"));
  const Integer precision = TRY(arguments.whole_or("precision", 0));
  // Stands before the return for integers, so a misspelt method fails whatever the input.
  if (!support::is_one_of(method, {"common", "ceil", "floor"})) {
    return render_error("Value `{}` is out of range for `method`", method);
  }
  // Integers come back unchanged, whatever the precision.
  if (input.kind() == Value::Kind::Integer) return input;
  const double number = TRY(expect_number(input));
  // For 3.14159 at precision 2 the scale is 100: 314.159 rounds to 314, which is divided back to
  // 3.14. The common method takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. A
  // precision above 308 makes the scale infinite, and the number is then returned as it was.
  const double scale = std::pow(10.0, static_cast<double>(std::clamp<Integer>(precision, -400, 400)));
  const double scaled = number * scale;
  const double rounded = method == "ceil"    ? std::ceil(scaled)
                         : method == "floor" ? std::floor(scaled)
                                             : std::round(scaled);
  // Where scaling overflows, the number has no digits at that precision to round.
  return Value(std::isfinite(scaled) ? rounded / scale : number);
}

Outcome<Value> json_encode(const Value& input, const Arguments& arguments) {
  const bool pretty = TRY(arguments.bool_or("pretty", false));
  if (!pretty) {
    // Strings, missing values and floats are given their JSON forms here; what remains takes the
    // text of `printed`.
    if (const std::string* text = input.if_string()) return Value(json::quote(*text));
    if (input.is_none() || input.is_undefined()) return Value("null");
    if (input.kind() == Value::Kind::Float) return Value(json::format_float(input.as_float()));
    return Value(TRY(printed(input)));
  }
  // Indented text is built from a JSON copy, which the limit on parts keeps to a size memory can take.
  const std::string text = json::to_pretty_string(to_json(input));
  if (text.size() > kMaxSize) return limit_exceeded("64 MiB in one string");
  return Value(text);
}

Outcome<Value> pluralize(const Value& input, const Arguments& arguments) {
  const std::string_view singular = TRY(arguments.string_or("singular", ""));
  const std::string_view plural = TRY(arguments.string_or("plural", "s"));
  const double number = TRY(expect_number(input));
  // Both 1 and -1 are singular, as is 1.0, while 0 is plural. With the default endings, 1 adds
  // nothing and 0 or 5 adds "s".
  return Value(number == 1 || number == -1 ? singular : plural);
}

}  // namespace

void add_standard_filters(Environment& environment) {
  // The `true` at the end of this call lets undefined input through to the filter, which exists to
  // replace it; otherwise the template would fail first.
  environment.add_filter(
      "default",
      [](const Value& input, const Arguments& arguments) -> Outcome<Value> {
        // Required even when the input turns out to need no replacement.
        const Value* fallback = TRY(arguments.required("value"));
        const bool boolean = TRY(arguments.bool_or("boolean", false));
        // Without `boolean` only undefined and none are replaced, so 0 and an empty string stay.
        // With it, whatever is not truthy gives way.
        const bool replace = boolean ? !input.truthy() : input.is_undefined() || input.is_none();
        return replace ? *fallback : input;
      },
      true);
  environment.add_filter("safe", [](const Value& input, const Arguments&) -> Outcome<Value> { return input; });
  const Filter printed_form = [](const Value& input, const Arguments&) -> Outcome<Value> {
    // A string is already its own text and is handed back as it is.
    if (input.if_string()) return input;
    return Value(TRY(printed(input)));
  };
  environment.add_filter("str", printed_form);
  environment.add_filter("string", printed_form);
  environment.add_filter("json_encode", json_encode);
  environment.add_filter("int", to_int);
  environment.add_filter("float", to_float);
  environment.add_filter("abs", absolute);
  environment.add_filter("round", round);
  environment.add_filter("pluralize", pluralize);
  add_text_filters(environment);
  add_collection_filters(environment);
  add_date_filter(environment);
}

}  // namespace tarnwhisk::jinja
