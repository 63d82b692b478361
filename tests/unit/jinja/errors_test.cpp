/*
 * Checks the text, position and kind of the errors that templates give, and the source excerpt
 * shown around a line. Most of it is table driven: a row holds a template, the expected text and,
 * where needed, variables as JSON, and one test body renders the row and compares. The first table
 * holds errors found while compiling, the second those that need the template to run. The plain
 * tests at the end look at the error object itself, whose kind and position the flattened text
 * does not separate.
 */
#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

using Case = RenderCase;

// The fixture adds nothing and just carries the row. The plain tests below can share its name,
// because instantiated suites get a prefix, as in Syntax/Errors and Render/Errors.
class Errors : public testing::TestWithParam<Case> {};

TEST_P(Errors, Text) {
  const Case& c = GetParam();
  // The outcome is one string, either the rendered text or "error: " with the message, so a
  // template that wrongly succeeds fails the comparison and shows its output.
  EXPECT_EQ(outcome_of(render(c.source, c.variables)), c.expected);
}

// Found when compiling, in dead branches too.
INSTANTIATE_TEST_SUITE_P(
    Syntax, Errors,
    testing::Values(
        Case{"ab {{ x", "error: Invalid syntax: unclosed `{{` at line 1 column 4"},
        Case{"a\n {% if x", "error: Invalid syntax: unclosed `{%` at line 2 column 2"},
        Case{"{# never closed", "error: Invalid syntax: unclosed `{#` at line 1 column 1"},
        Case{"{% if x %}\n{% for y in z %}{% endif %}",
             "error: Invalid syntax: unexpected `endif` at line 2 column 20"},
        Case{"x\n{% if x %}yes", "error: Invalid syntax: missing `endif` at line 2 column 1"},
        Case{"{% for x in y %}", "error: Invalid syntax: missing `endfor` at line 1 column 1"},
        Case{"{% raw %}x", "error: Invalid syntax: missing `endraw` at line 1 column 1"},
        Case{"{{ 'open }}", "error: Invalid syntax: unclosed string at line 1 column 4"},
        Case{"{{ f(1) }}{% macro f(a) %}{% endmacro %}",
             "error: Invalid syntax: arguments must be named at line 1 column 6"},
        Case{"{{ x | default('a') }}", "error: Invalid syntax: arguments must be named at line 1 column 16"},
        Case{"{{ 1 + }}", "error: Invalid syntax: the tag ends too early at line 1 column 8"},
        Case{"{{ a ! b }}", "error: Invalid syntax: unexpected character `!` at line 1 column 6"},
        Case{"{% frobnicate %}", "error: Invalid syntax: unknown statement `frobnicate` at line 1 column 4"},
        Case{"{% break %}", "error: Invalid syntax: `break` outside a loop at line 1 column 4"},
        Case{"{% if x %}{% macro m() %}{% endmacro %}{% endif %}",
             "error: Invalid syntax: a macro must be defined at the top level at line 1 column 11"},
        Case{"{% extends 'base.html' %}",
             "error: Invalid syntax: `extends` needs another template, and there is none at line 1 column 4"},
        Case{"{% include 'x' %}",
             "error: Invalid syntax: `include` needs another template, and there is none at line 1 column 4"},
        Case{"{{ 1 if x }}", "error: Invalid syntax: expected `else` at line 1 column 11"},
        Case{"{{ 1 2 }}", "error: Invalid syntax: expected `}}` before `2` at line 1 column 6"},
        Case{"{{ 999999999999999999999999999999999999999999 }}",
             "error: Invalid syntax: integer too large at line 1 column 4"},
        Case{"{% if false %}{{ fake_emial() }}{% endif %}", "error: Unknown function `fake_emial` at line 1 column 18"},
        Case{"{% if false %}{{ x | upcase }}{% endif %}", "error: Unknown filter `upcase` at line 1 column 22"},
        Case{"{{ x is blue }}", "error: Unknown test `blue` at line 1 column 9"},
        Case{"{% filter nope %}{% endfilter %}", "error: Unknown filter `nope` at line 1 column 11"}));

// An operator's error points at the operator and a filter's at the filter name: "{{ 1 | upper }}"
// gives column 8. An undefined operand is likewise reported at the operator or filter that needed
// it. Integers stop at 2 to the power 127 less 1, so adding 1 to that overflows. Dates must stay
// within the years 0 to 9999 after the zone is applied: 23:00 at -05:00 on the last day of 9999 is
// already year 10000 in UTC, and 253402300799, the last second of 9999 in UTC, fails with an
// offset of one minute.
INSTANTIATE_TEST_SUITE_P(
    Render, Errors,
    testing::Values(
        Case{"Hi {{ who }}", "error: Variable `who` is not defined at line 1 column 7"},
        Case{"{{ query.id }}", "error: Variable `query.id` is not defined at line 1 column 4", R"({"query": {}})"},
        Case{"{{ query.id | upper }}", "error: Variable `query.id` is not defined at line 1 column 15"},
        Case{"{{ user.name }}", "error: Cannot access `name` of null at line 1 column 4", R"({"user": null})"},
        Case{"{{ x + 1 }}", "error: Variable `x` is not defined at line 1 column 6"},
        Case{"{% for i in nothing %}{% endfor %}", "error: Variable `nothing` is not defined at line 1 column 13"},
        Case{"{% for k, v in [[1]] %}{{ k }}{{ v }}{% endfor %}",
             "error: Variable `v` is not defined at line 1 column 34"},
        Case{"{% set v = 1 %}{% for k, v in 'ab' %}{{ v }}{% endfor %}",
             "error: Invalid type for the value, expected `array` but got `string` at line 1 column 31"},
        Case{"{{ 1 / 0 }}", "error: Cannot compute: division by zero at line 1 column 6"},
        Case{"{{ 1 % 0 }} ", "error: Cannot compute: division by zero at line 1 column 6"},
        Case{"{{ 2 ** 200 }}", "error: Cannot compute: integer overflow at line 1 column 6"},
        Case{"{{ 170141183460469231731687303715884105727 + 1 }}",
             "error: Cannot compute: integer overflow at line 1 column 44"},
        Case{"{{ {} | get }}", "error: Missing keyword argument `key` at line 1 column 9"},
        Case{"{{ 1 | upper }}",
             "error: Invalid type for the value, expected `string` but got `integer` at line 1 column 8"},
        Case{"{{ 'a' - 1 }}",
             "error: Invalid type for the value, expected `number` but got `string` at line 1 column 8"},
        Case{"{{ 'a' < 1 }}",
             "error: Invalid type for the value, expected `string` but got `integer` at line 1 column 8"},
        Case{"{{ [1, 'a'] | sort }}",
             "error: Invalid type for the value, expected `number` but got `string` at line 1 column 15"},
        Case{"{{ [{'n': 'a'}, {}] | sort(attribute='n') }}",
             "error: Invalid type for the value, expected `string` but got `undefined` at line 1 column 23"},
        Case{"{{ range(end='x') }}",
             "error: Invalid type for the value, expected `whole number` but got `string` at line 1 column 4"},
        Case{"{{ range(end=1.5) }}",
             "error: Invalid type for the value, expected `whole number` but got `float` at line 1 column 4"},
        Case{"{{ range(end=1, step_by=0) }}", "error: Value `0` is out of range for `step_by` at line 1 column 4"},
        Case{"{{ 'abc' | truncate(length=-1) }}", "error: Value `-1` is out of range for `u64` at line 1 column 12"},
        Case{"{{ range(end=99999999999999999999) }}",
             "error: Value `99999999999999999999` is out of range for `i64` at line 1 column 4"},
        Case{"{{ 'x' | date }}", "error: Value `x` is not a date or time at line 1 column 10"},
        Case{"{{ d | date(timezone=d) }}", R"(error: Value `"2024\n"` is not a date or time at line 1 column 8)",
             R"({"d": "2024\n"})"},
        Case{"{{ 0 | date(timezone=z) }}",
             R"(error: Value `"UTC\r\n"` is out of range for `timezone` at line 1 column 8)", R"({"z": "UTC\r\n"})"},
        Case{"{{ 99999999999999999999 | date }}",
             "error: Value `99999999999999999999` is out of range for `date` at line 1 column 27"},
        Case{"{{ '9999-12-31T23:00:00-05:00' | date }}",
             "error: Value `9999-12-31T23:00:00-05:00` is out of range for `date` at line 1 column 34"},
        Case{"{{ '0000-01-01T01:00:00+05:00' | date }}",
             "error: Value `0000-01-01T01:00:00+05:00` is out of range for `date` at line 1 column 34"},
        Case{"{{ 253402300799 | date(timezone='+00:01') }}",
             "error: Value `253402300799` is out of range for `date` in `+00:01` at line 1 column 19"},
        Case{"{{ -62167219200 | date(timezone='America/New_York') }}",
             "error: Value `-62167219200` is out of range for `date` in `America/New_York` at line 1 column 19"},
        Case{"{{ 0 | date(format='%Q') }}", "error: Unknown date specifier `%Q` at line 1 column 8"},
        Case{"{{ 0 | date(timezone='../../etc/passwd') }}",
             "error: Value `../../etc/passwd` is out of range for `timezone` at line 1 column 8"},
        Case{"{{ 0 | date(timezone='Mars/Olympus') }}",
             "error: Value `Mars/Olympus` is out of range for `timezone` at line 1 column 8"},
        Case{"{{ throw(message='stop here') }}", "error: stop here"},
        Case{"{{ throw(message=why) }}", "error: Variable `why` is not defined at line 1 column 4"}));

TEST(Errors, KnowTheirKind) {
  // Both x and the filter are unknown, but the filter is looked up while compiling, so the
  // template fails before x is read. The kind is Syntax although the text for an unknown filter
  // lacks the "Invalid syntax" prefix.
  const auto syntax = render("{{ x | nope }}");
  const auto undefined = render("line\n{{ y }}");
  const auto thrown = render("{{ throw(message='m') }}");
  EXPECT_EQ(syntax.error().kind(), Error::Kind::Syntax);
  EXPECT_EQ(undefined.error().kind(), Error::Kind::Render);
  EXPECT_EQ(undefined.error().position()->line, 2u);
  EXPECT_EQ(undefined.error().message(), "Variable `y` is not defined");
  // An error raised by the template's own throw carries its message unchanged and has no position.
  // That differs from a failure in throw's argument, which the table above expects with a
  // position.
  EXPECT_EQ(thrown.error().kind(), Error::Kind::Plain);
  EXPECT_FALSE(thrown.error().position());
}

TEST(Errors, ExcerptShowsTheLinesAround) {
  const std::string twelve = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n";
  // The arrow takes the place of the two-space indent on the line asked for. At the first line
  // there is nothing before it, so the excerpt begins with the arrow.
  EXPECT_EQ(excerpt("a\nb\nc", 1), "→ 1: a\n  2: b\n  3: c\n");
  // The window opens one line before the one asked for, here 9, and reaches the end of the text at
  // 12. Numbers are not padded to a common width.
  EXPECT_EQ(excerpt(twelve, 10), "  9: 9\n→ 10: 10\n  11: 11\n  12: 12\n");
  // A line past the end gives an empty excerpt, not the last lines of the text.
  EXPECT_EQ(excerpt(twelve, 50), "");
  EXPECT_EQ(excerpt("a\r\nb\n", 0), "  1: a\n  2: b\n");
  // With no line given, the first five lines come back without numbers or indent and without a
  // newline at the end; the sixth is cut.
  EXPECT_EQ(excerpt("1\n2\n3\n4\n5\n6\n", std::nullopt), "1\n2\n3\n4\n5");
  EXPECT_EQ(excerpt("", std::nullopt), "");
}

}  // namespace
}  // namespace tarnwhisk::jinja
