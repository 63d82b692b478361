// The tests of `x is name`.

#include "jinja/operators.h"
#include "jinja/standard.h"

namespace tarnwhisk::jinja {
namespace {

// A test of the kind of a value alone.
template <typename Check>
Test of_kind(Check check) {
  // The check is captured by copy, since the returned test outlives this call. Arguments are
  // ignored and the check gives a plain bool, so such a test never fails with an error.
  return [check](const Value& input, const Arguments&) -> Outcome<bool> { return check(input); };
}

using Kind = Value::Kind;

}  // namespace

// Kind tests go through `of_kind`; the others are written out because they read arguments or can
// fail. In those, `TRY` hands the error of a wrong input or argument straight to the caller.
void add_standard_tests(Environment& environment) {
  environment.add_test("defined", of_kind([](const Value& input) { return !input.is_undefined(); }));
  environment.add_test("undefined", of_kind([](const Value& input) { return input.is_undefined(); }));
  environment.add_test("none", of_kind([](const Value& input) { return input.is_none(); }));
  environment.add_test("string", of_kind([](const Value& input) { return input.kind() == Kind::String; }));
  environment.add_test("number", of_kind([](const Value& input) { return input.is_number(); }));
  environment.add_test("integer", of_kind([](const Value& input) { return input.kind() == Kind::Integer; }));
  environment.add_test("float", of_kind([](const Value& input) { return input.kind() == Kind::Float; }));
  environment.add_test("bool", of_kind([](const Value& input) { return input.kind() == Kind::Bool; }));
  environment.add_test("array", of_kind([](const Value& input) { return input.kind() == Kind::Array; }));
  environment.add_test("map", of_kind([](const Value& input) { return input.kind() == Kind::Map; }));
  environment.add_test("iterable", of_kind([](const Value& input) {
                         return input.kind() == Kind::Array || input.kind() == Kind::Map ||
                                input.kind() == Kind::String;
                       }));
  // Compared with 0 rather than 1 because the remainder takes the sign of the number: -3 % 2 is
  // -1, which is still odd.
  environment.add_test(
      "odd", [](const Value& input, const Arguments&) -> Outcome<bool> { return TRY(expect_whole(input)) % 2 != 0; });
  environment.add_test(
      "even", [](const Value& input, const Arguments&) -> Outcome<bool> { return TRY(expect_whole(input)) % 2 == 0; });
  environment.add_test("divisible_by", [](const Value& input, const Arguments& arguments) -> Outcome<bool> {
    const Integer number = TRY(expect_whole(input));
    const Integer divisor = TRY(arguments.whole("divisor"));
    if (divisor == 0) return render_error("Cannot compute: division by zero");
    // Each whole number divides by -1, so that answer is given without the remainder, which would
    // overflow for the smallest `Integer`. Zero has to be turned away before this line, as a
    // remainder by zero is undefined.
    return divisor == -1 || number % divisor == 0;
  });
  environment.add_test("starting_with", [](const Value& input, const Arguments& arguments) -> Outcome<bool> {
    const std::string_view text = TRY(expect_string(input));
    // The input is checked first, so its error wins when the input and `pat` are both wrong. An
    // empty `pat` matches each text.
    return text.starts_with(TRY(arguments.string("pat")));
  });
  environment.add_test("ending_with", [](const Value& input, const Arguments& arguments) -> Outcome<bool> {
    const std::string_view text = TRY(expect_string(input));
    return text.ends_with(TRY(arguments.string("pat")));
  });
  environment.add_test("containing", [](const Value& input, const Arguments& arguments) -> Outcome<bool> {
    std::uint64_t work = 0;
    // `pat` is taken as a value of any kind, not only as a string, and `contains` decides what the
    // pair means.
    return contains(input, *TRY(arguments.required("pat")), work);
  });
}

}  // namespace tarnwhisk::jinja
