/*
 * Renders short templates and compares the whole output with the text a table row expects. Every
 * table feeds one parameterized test, whose body compiles the source in the standard environment,
 * turns the row's JSON into variables and flattens the outcome to a string. Rows share no state
 * apart from that constant environment, so their order does not matter. Spaces, bars and brackets
 * between the expressions are literal text, which makes an empty result visible in the expected
 * string.
 */
#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

using Case = RenderCase;

// An empty fixture, so that all the suites below can share one test body. When a row fails, gtest
// names it through PrintTo, which prints the template source.
class Vocabulary : public testing::TestWithParam<Case> {};

TEST_P(Vocabulary, Render) {
  const Case& c = GetParam();
  // A failed compile or render does not end the test early: it becomes a string starting with
  // "error: ", so the mismatch shows the reason. A row without a third member renders with no
  // variables, since an empty string gives an empty context.
  EXPECT_EQ(outcome_of(render(c.source, c.variables)), c.expected);
}

// default replaces undefined and null but keeps 0, unless boolean=true makes it replace falsy
// values too. int cuts toward zero, so '-3.9' gives -3, and text it cannot read gives 0 or the
// default. In base 16 the 0x prefix is optional: 'ff' is 15 * 16 + 15 = 255. Halves round away
// from zero, and an integer stays an integer when rounded. pluralize takes -1 as singular.
INSTANTIATE_TEST_SUITE_P(
    ValueFilters, Vocabulary,
    testing::Values(
        Case{"{{ x | default(value='d') }} {{ n | default(value='d') }} {{ 0 | default(value='d') }}", "d d 0",
             R"({"n": null})"},
        Case{"{{ 0 | default(value='d', boolean=true) }} {{ '' | default(value='d', boolean=true) }}", "d d"},
        Case{"{{ '<a>' | safe }} {{ 12 | str }} {{ [1, 'a'] | string }} {{ none | str }}|", "<a> 12 [1,\"a\"] |"},
        Case{"{{ {'a': [1, 2.5, none]} | json_encode }}", R"({"a":[1,2.5,null]})"},
        Case{"{{ {'a': [1]} | json_encode(pretty=true) }}", "{\n  \"a\": [\n    1\n  ]\n}"},
        Case{"{{ '3.9' | int }} {{ '-3.9' | int }} {{ ' 42 ' | int }} {{ 'x' | int }} {{ 'x' | int(default=7) }}",
             "3 -3 42 0 7"},
        Case{"{{ 'ff' | int(base=16) }} {{ '0x1F' | int(base=16) }} {{ true | int }} {{ 2.7 | int }} {{ [1] | int }}",
             "255 31 1 2 0"},
        Case{"{{ '2.5' | float }} {{ 3 | float }} {{ 'no' | float }} {{ 'no' | float(default=1.5) }}",
             "2.5 3.0 0.0 1.5"},
        Case{"{{ -3 | abs }} {{ -2.5 | abs }}", "3 2.5"},
        Case{"{{ 2.5 | round }} {{ -2.5 | round }} {{ 2.4 | round(method='ceil') }} {{ 2.6 | round(method='floor') }}",
             "3.0 -3.0 3.0 2.0"},
        Case{"{{ 3.14159 | round(precision=2) }} {{ 7 | round(precision=2) }}", "3.14 7"},
        Case{"{{ 1 | pluralize }} {{ 2 | pluralize }} {{ -1 | pluralize(singular='y', plural='ies') }}", " s y"}));

// Text is handled by character, not byte: 'héllo' counts as 5 for truncate although é takes two
// bytes. The end mark comes on top of the length, so length=2 with '...' gives five characters.
// trim removes whole repeats of its pattern, an empty 'from' replaces nothing, and an empty split
// pattern separates the characters. indent leaves the first line and blank lines alone unless told
// otherwise.
INSTANTIATE_TEST_SUITE_P(
    TextFilters, Vocabulary,
    testing::Values(
        Case{"{{ 'straße' | upper }} {{ 'ÀB' | lower }} {{ 'hELLO wORLD' | capitalize }}", "STRASSE àb Hello world"},
        Case{"{{ 'hello wORLD-wide' | title }} {{ ' a  b\nc ' | wordcount }}", "Hello World-Wide 3"},
        Case{"[{{ '  a  ' | trim }}][{{ '  a  ' | trim_start }}][{{ '  a  ' | trim_end }}]", "[a][a  ][  a]"},
        Case{"[{{ 'xxaxx' | trim(pat='x') }}][{{ 'xyxya' | trim_start(pat='xy') }}]", "[a][a]"},
        Case{"{{ 'a-b-c' | replace(from='-', to='+') }} {{ 'abc' | replace(from='', to='x') }}", "a+b+c abc"},
        Case{"{{ 'a,,b' | split(pat=',') }} {{ '' | split(pat=',') }} {{ 'hé' | split(pat='') }}",
             R"(["a","","b"] [""] ["h","é"])"},
        Case{"{{ 'héllo world' | truncate(length=5) }} {{ 'abc' | truncate(length=5) }} "
             "{{ 'abcdef' | truncate(length=2, end='...') }}",
             "héllo… abc ab..."},
        Case{"{{ 'a\nb\n\nc' | indent(width=2) }}|{{ 'a\nb' | indent(width=1, first=true) }}|"
             "{{ 'a\n\nb' | indent(width=1, blank=true) }}",
             "a\n  b\n\n  c| a\n b|a\n \n b"},
        Case{"{{ 'a\nb\r\nc' | newlines_to_br }}", "a<br>b<br>c"},
        Case{R"({{ "<a href='x'>&\"" | escape }} {{ "'" | escape_html }} {{ "<'>" | escape_xml }})",
             "&lt;a href=&#39;x&#39;&gt;&amp;&quot; &#39; &lt;&apos;&gt;"}));

// The sort by 'p.n' must be stable: a and c both have 2, so they keep their order after b and give
// "bac". unique holds 1 and 1.0 equal, also inside arrays, and keeps the first one seen. group_by
// turns the key 1 into the text "1" and drops the item that has no k. Maps keep the order of
// insertion, so b comes before a.
INSTANTIATE_TEST_SUITE_P(
    CollectionFilters, Vocabulary,
    testing::Values(
        Case{"{{ 'héllo' | length }} {{ [1, 2] | length }} {{ {'a': 1} | length }}", "5 2 1"},
        Case{"{{ 'hé!' | reverse }} {{ [1, 2, 3] | reverse }}", "!éh [3,2,1]"},
        Case{"{{ [1, 2] | first }} {{ [1, 2] | last }} {{ [] | first }}|{{ [5, 6] | nth(n=1) }} {{ [5] | nth(n=4) }}|",
             "1 2 |6 |"},
        Case{"{{ [1, 'a', none] | join(sep='-') }} {{ ['x', 'y'] | join }}", "1-a- xy"},
        Case{"{{ [3, 1.5, 2] | sort }} {{ ['b', 'B', 'a'] | sort }}", R"([1.5,2,3] ["B","a","b"])"},
        Case{"{% for i in items | sort(attribute='p.n') %}{{ i.id }}{% endfor %}", "bac",
             R"({"items": [{"p": {"n": 2}, "id": "a"}, {"p": {"n": 1}, "id": "b"}, {"p": {"n": 2}, "id": "c"}]})"},
        Case{"{{ [1, 1.0, 2, 'a', 'a', [1], [1.0], {'a': 1}] | unique }}", R"([1,2,"a",[1],{"a":1}])"},
        Case{"{{ items | group_by(attribute='k') }}",
             R"({"1":[{"k":1,"v":"a"},{"k":1,"v":"c"}],"x":[{"k":"x","v":"b"}]})",
             R"({"items": [{"k": 1, "v": "a"}, {"k": "x", "v": "b"}, {"k": 1, "v": "c"}, {"v": "none"}]})"},
        Case{"{{ m | get(key='a') }} {{ m | get(key='z', default=0) }} {{ m | get(key='z') is undefined }}", "1 0 true",
             R"({"m": {"a": 1}})"},
        Case{"{{ m | keys }} {{ m | values }} {{ m | pairs }}", R"(["b","a"] [1,2] [["b",1],["a",2]])",
             R"({"m": {"b": 1, "a": 2}})"}));

// The results are printed without separators, so the expected text is read as one true or false
// per expression. A whole float such as 1.0 is not an integer, yet 2.0 can still be asked whether
// it is odd.
INSTANTIATE_TEST_SUITE_P(
    Tests, Vocabulary,
    testing::Values(Case{"{{ x is defined }}{{ x is undefined }}{{ n is none }}{{ 'a' is string }}{{ 1.5 is number }}",
                         "falsetruetruetruetrue", R"({"n": null})"},
                    Case{"{{ 1 is integer }}{{ 1.0 is integer }}{{ 1.0 is float }}{{ false is bool }}{{ [] is array "
                         "}}{{ {} is map }}",
                         "truefalsetruetruetruetrue"},
                    Case{"{{ 'a' is iterable }}{{ {} is iterable }}{{ 1 is iterable }}{{ 2 is even }}{{ 2.0 is odd }}",
                         "truetruefalsetruefalse"},
                    Case{"{{ 9 is divisible_by(divisor=3) }}{{ 'abc' is starting_with(pat='ab') }}"
                         "{{ 'abc' is ending_with(pat='bc') }}{{ [1, 2] is containing(pat=2) }}{{ 'abc' is not "
                         "containing(pat='x') }}",
                         "truetruetruetruetrue"}));

// The end is left out in both directions: from 3 down to 0 gives 3, 2, 1. An end below the start
// with a positive step gives an empty array, not an error. The clock moves between runs, so now()
// is checked only by its length and against a fixed lower bound.
INSTANTIATE_TEST_SUITE_P(
    Functions, Vocabulary,
    testing::Values(
        Case{"{{ range(end=3) }} {{ range(end=5, start=1, step_by=2) }} {{ range(end=0, start=3, step_by=-1) }}",
             "[0,1,2] [1,3] [3,2,1]"},
        Case{"{{ range(end=0) }} {{ range(end=-3) }} {{ range(end=3.0) }}", "[] [] [0,1,2]"},
        Case{"{{ now() | length }} {{ now(timestamp=true) > 1700000000 }}", "24 true"}));

// Numbers count seconds from the epoch in UTC, while text keeps the offset it was written with
// unless a timezone is given: 13:07 UTC at -05:30 is 07:37. 30 December 2024 is a Monday in the
// first ISO week of 2025, so %G and %y name different years. A time of -1.5 falls 1.5 seconds
// before midnight, hence 58.500, and 0.9999999996 rounds up into second 01.
INSTANTIATE_TEST_SUITE_P(
    Dates, Vocabulary,
    testing::Values(Case{"{{ 0 | date }} {{ 1709643429 | date(format='%Y-%m-%dT%H:%M:%S%.3f%:z') }}",
                         "1970-01-01 2024-03-05T12:57:09.000+00:00"},
                    Case{"{{ '2024-03-05T13:07:09.5+02:00' | date(format='%H:%M %z %Z %.f') }}",
                         "13:07 +0200 +02:00 .500"},
                    Case{"{{ '2024-03-05' | date(format='%a %A %b %B %d %e %j %u %w %-m/%-d') }}",
                         "Tue Tuesday Mar March 05  5 065 2 2 3/5"},
                    Case{"{{ '2024-12-30T23:59:59' | date(format='%G-W%V %U %W %y %C %I %p %s') }}",
                         "2025-W01 52 53 24 20 11 PM 1735603199"},
                    Case{"{{ '2024-03-05T13:07:09Z' | date(format='%H:%M %Z', timezone='-05:30') }}", "07:37 -05:30"},
                    Case{"{{ '2024-07-01T12:00:00Z' | date(format='%H %Z', timezone='Europe/Paris') }}", "14 CEST"},
                    Case{"{{ 1.25 | date(format='%S%.f %f') }}", "01.250 250000000"},
                    // Fractions as written, to the nearest nanosecond; before the epoch they count forward too.
                    Case{"{{ 1709644029.123 | date(format='%S%.3f') }} {{ 0.0000000015 | date(format='%f') }} "
                         "{{ 0.9999999996 | date(format='%S %f') }} {{ -1.5 | date(format='%S%.f') }}",
                         "09.123 000000002 01 000000000 58.500"}));

}  // namespace
}  // namespace tarnwhisk::jinja
