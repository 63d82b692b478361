/*
 * Computes the binary operators by the kinds of their operands. `arithmetic` settles undefined
 * values, concatenation and the joining of strings and arrays first, then sends two integers to
 * checked integer arithmetic and any pair with a float to double arithmetic. `ordered` reduces a
 * comparison to one ordering and reads the operator off it, and `contains` picks its search by the
 * kind of the container. Operands that do not fit give an error value.
 */
#include "jinja/operators.h"

#include <cmath>
#include <compare>

#include "jinja/arguments.h"
#include "jinja/budget.h"

namespace tarnwhisk::jinja {
namespace {

using syntax::Operator;

std::unexpected<Error> overflow() { return render_error("Cannot compute: integer overflow"); }
std::unexpected<Error> division_by_zero() { return render_error("Cannot compute: division by zero"); }

// Squares the base once for each binary digit of the exponent. For 3 ** 5, with 5 being 101 in
// binary, the result goes 1, 3, 3, 243 while the base goes 3, 9, 81. An exponent of 0 gives 1. The
// exponent must not be negative, which the caller checks.
Outcome<Value> integer_power(Integer base, Integer exponent) {
  Integer result = 1;
  while (exponent > 0) {
    if ((exponent & 1) != 0 && __builtin_mul_overflow(result, base, &result)) return overflow();
    exponent >>= 1;
    // The base is squared only while digits of the exponent remain; a square that nobody uses
    // could otherwise overflow and fail a power that fits.
    if (exponent > 0 && __builtin_mul_overflow(base, base, &base)) return overflow();
  }
  return Value(result);
}

Outcome<Value> on_integers(Operator op, Integer a, Integer b) {
  Integer result = 0;
  switch (op) {
    case Operator::Add:
      if (__builtin_add_overflow(a, b, &result)) return overflow();
      return Value(result);
    case Operator::Subtract:
      if (__builtin_sub_overflow(a, b, &result)) return overflow();
      return Value(result);
    case Operator::Multiply:
      if (__builtin_mul_overflow(a, b, &result)) return overflow();
      return Value(result);
    case Operator::Divide:
      if (b == 0) return division_by_zero();
      return Value(static_cast<double>(a) / static_cast<double>(b));
    case Operator::FloorDivide:
    case Operator::Modulo: {
      if (b == 0) return division_by_zero();
      // Dividing the lowest integer by -1 overflows in C++, for `/` and `%` alike, so this divisor
      // never reaches them. The remainder is 0, and the quotient is a checked negation.
      if (b == -1) {
        if (op == Operator::Modulo) return Value(0);
        if (__builtin_sub_overflow(Integer{0}, a, &result)) return overflow();
        return Value(result);
      }
      Integer quotient = a / b;
      Integer remainder = a % b;
      // C++ rounds the quotient toward zero, while here it is rounded down and the remainder takes
      // the sign of the divisor. For -7 and 2, C++ gives -3 and -1, which become -4 and 1; -4 * 2
      // + 1 is -7 again.
      if (remainder != 0 && (remainder < 0) != (b < 0)) {
        --quotient;
        remainder += b;
      }
      return Value(op == Operator::Modulo ? remainder : quotient);
    }
    case Operator::Power:
      // A negative exponent leaves the integers: 2 ** -1 is the float 0.5.
      if (b < 0) return Value(std::pow(static_cast<double>(a), static_cast<double>(b)));
      return integer_power(a, b);
    default: return overflow();
  }
}

Outcome<Value> on_floats(Operator op, double a, double b) {
  switch (op) {
    case Operator::Add: return Value(a + b);
    case Operator::Subtract: return Value(a - b);
    case Operator::Multiply: return Value(a * b);
    case Operator::Divide:
      if (b == 0) return division_by_zero();
      return Value(a / b);
    case Operator::FloorDivide:
      if (b == 0) return division_by_zero();
      return Value(std::floor(a / b));
    case Operator::Modulo: {
      if (b == 0) return division_by_zero();
      double remainder = std::fmod(a, b);
      // The same correction as for integers: `fmod(-7.5, 2)` is -1.5, which becomes 0.5.
      if (remainder != 0 && (remainder < 0) != (b < 0)) remainder += b;
      return Value(remainder);
    }
    case Operator::Power: return Value(std::pow(a, b));
    default: return Value(a);
  }
}

std::string joined(std::string_view a, std::string_view b) {
  std::string text;
  text.reserve(a.size() + b.size());
  text.append(a).append(b);
  return text;
}

}  // namespace

Outcome<Value> arithmetic(Operator op, const Value& left, const Value& right) {
  // Undefined operands are turned away before any other test, the left one first, so the error
  // tells of the missing value and not of a wrong type.
  if (left.is_undefined()) return std::unexpected(undefined_error(left.as_undefined()));
  if (right.is_undefined()) return std::unexpected(undefined_error(right.as_undefined()));
  if (op == Operator::Concatenate) return Value(joined(TRY(printed(left)), TRY(printed(right))));
  // The left operand decides what `+` means. A string or an array needs a right operand of the
  // same kind, so `"a" + 1` fails here, and `1 + "a"` fails at the number checks below.
  if (op == Operator::Add) {
    if (const std::string* text = left.if_string()) return Value(joined(*text, TRY(expect_string(right))));
    if (const Array* items = left.if_array()) {
      const Array* more = TRY(expect_array(right));
      std::vector<Value> all;
      all.reserve(items->size() + more->size());
      all.insert(all.end(), items->begin(), items->end());
      all.insert(all.end(), more->begin(), more->end());
      return Value::array(std::move(all));
    }
  }
  if (!left.is_number()) return type_error("number", left);
  if (!right.is_number()) return type_error("number", right);
  if (left.kind() == Value::Kind::Integer && right.kind() == Value::Kind::Integer) {
    return on_integers(op, left.as_integer(), right.as_integer());
  }
  return on_floats(op, left.as_double(), right.as_double());
}

Outcome<bool> ordered(Operator op, const Value& left, const Value& right) {
  std::partial_ordering order = std::partial_ordering::unordered;
  if (const std::string* text = left.if_string()) {
    order = std::string_view(*text) <=> TRY(expect_string(right));
  } else {
    if (!left.is_number()) return type_error("number", left);
    if (!right.is_number()) return type_error("number", right);
    if (left.kind() == Value::Kind::Integer && right.kind() == Value::Kind::Integer) {
      order = left.as_integer() <=> right.as_integer();
    } else {
      // A NaN operand leaves the order unordered, and then all four comparisons are false.
      order = left.as_double() <=> right.as_double();
    }
  }
  switch (op) {
    case Operator::Less: return order < 0;
    case Operator::LessEqual: return order <= 0;
    case Operator::Greater: return order > 0;
    default: return order >= 0;
  }
}

Outcome<bool> contains(const Value& container, const Value& element, std::uint64_t& work) {
  if (element.is_undefined()) return std::unexpected(undefined_error(element.as_undefined()));
  if (const std::string* text = container.if_string()) {
    // Charged before the search and for the whole string, wherever the match may be. For an array,
    // `equal` adds its own work and the search stops at the first match.
    work += text->size();
    return text->contains(TRY(expect_string(element)));
  }
  if (const Array* items = container.if_array()) {
    return std::ranges::any_of(*items, [&](const Value& item) { return equal(item, element, work); });
  }
  if (const Map* map = container.if_map()) {
    // An integer is looked up by its printed form, so `1 in {"1": x}` is true. Other elements must
    // be strings.
    if (element.kind() == Value::Kind::Integer) return map->find(element.printed()) != nullptr;
    return map->find(TRY(expect_string(element))) != nullptr;
  }
  return type_error("array", container);
}

}  // namespace tarnwhisk::jinja
