/*
 * Renders small templates to pin down the language itself: how text splits into tags and literals,
 * how statements scope variables and steer output, and how operators group and convert. Three
 * tables feed one parameterized test, which renders a row's source with its variables in the
 * standard environment and compares the complete output, whitespace included. Nothing carries over
 * from row to row.
 */
#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

// The variables come second here and the expected text last, the reverse of RenderCase. All three
// members have the same type, so a row with the two swapped still compiles and fails only when
// run.
struct Case {
  std::string_view source;
  std::string_view variables;
  std::string_view expected;
};

// gtest finds this overload by the argument's namespace and labels a failing row with its source
// instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.source; }

class Statements : public testing::TestWithParam<Case> {};

TEST_P(Statements, Render) {
  const Case& c = GetParam();
  // No row expects an error, so a template that fails to compile or render shows its message in
  // place of the output.
  EXPECT_EQ(outcome_of(render(c.source, c.variables)), c.expected);
}

// A closing mark counts only where a tag can end: "}}" stays text outside tags, inside quotes and
// while a map literal is open. So in {{ {"a": {"b": 1}} }}} the first pair closes the maps, the
// next closes the tag and the last brace is printed. A minus strips all whitespace on its side,
// newlines included. An unknown escape such as \q gives the bare character. Numbers too large
// become inf and those too small 0.0, without an error.
INSTANTIATE_TEST_SUITE_P(
    Lexing, Statements,
    testing::Values(
        Case{"Hi {{ who }}!", R"({"who": "you"})", "Hi you!"}, Case{"a {# note #} b", "", "a  b"},
        Case{"a }} b %} c", "", "a }} b %} c"}, Case{"a  {{- 1 -}}  \n b", "", "a1b"},
        Case{"a\n  {%- if true -%}\n  b  {%- endif %}", "", "ab"}, Case{"a {#- x -#} b", "", "ab"},
        Case{R"({{ {"a": {"b": 1}} }}})", "", R"({"a":{"b":1}}})"}, Case{R"({{ "}}" ~ '%}' ~ `x` }})", "", "}}%}x"},
        Case{R"({{ "a\nb\t\"\\\/\q" }})", "", "a\nb\t\"\\/\\q"}, Case{"{{ 'multi\nline' }}", "", "multi\nline"},
        Case{"{% raw %}{{ x }}{% if %}{% endraw %}", "", "{{ x }}{% if %}"},
        Case{"a {%- raw -%} {{ x }} {%- endraw -%} b", "", "a{{ x }}b"},
        Case{"{{ [1, 2,] }} {{ {'a': 1, 2: 'b',} }}", "", R"([1,2] {"a":1,"2":"b"})"},
        Case{"{{ true }} {{ True }} {{ false }} {{ none }}|{{ None }}|{{ null }}", "", "true true false ||"},
        Case{"{{ 2e3 }} {{ 1.5 }} {{ 0.1 + 0.2 }} {{ 2.0 }}", "", "2000.0 1.5 0.30000000000000004 2.0"},
        Case{"{{ 1e400 }} {{ -1E+400 }} {{ 1e-400 }} {{ 1e400 - 1e400 }}", "", "inf -inf 0.0 NaN"},
        Case{"<b>{{ x }}</b>", R"({"x": "<&>\"'"})", "<b><&>\"'</b>"}, Case{"", "", ""}));

// A set inside an if outlives it, but one inside a for ends with the pass, unless it is
// set_global. break and continue may leave an open capture, and what was gathered so far is kept.
// With 'abc', the first pass prints <a> and A, where continue skips the dot; the second stores
// "<b" in y and breaks, so the last {{ y }} completes "<a>A<b". Macros can be called above their
// definition, see variables set at the top level but not the caller's loop variable, and ignore
// extra arguments.
INSTANTIATE_TEST_SUITE_P(
    Control, Statements,
    testing::Values(
        Case{"{% if a %}A{% elif b %}B{% else %}C{% endif %}", R"({"b": 1})", "B"},
        Case{"{% if x %}{% set y = 1 %}{% endif %}{{ y }}", R"({"x": true})", "1"},
        Case{"{% for x in [1, 2, 3] %}{{ x }}{% endfor %}", "", "123"},
        Case{"{% for c in 'hé!' %}[{{ c }}]{% endfor %}", "", "[h][é][!]"},
        Case{"{% for k in m %}{{ k }}{% endfor %}", R"({"m": {"b": 1, "a": 2}})", "ba"},
        Case{"{% for k, v in m %}{{ k }}={{ v }};{% endfor %}", R"({"m": {"b": 1, "a": 2}})", "b=1;a=2;"},
        Case{"{% for k, v in [[1, 2], [3, 4]] %}{{ k + v }};{% endfor %}", "", "3;7;"},
        Case{"{% for x in [] %}x{% else %}empty{% endfor %}", "", "empty"},
        Case{"{% for x in items %}{{ loop.index }}{{ loop.index0 }}{{ loop.first }}{{ loop.last }}{{ loop.length }} "
             "{% endfor %}",
             R"({"items": ["a", "b"]})", "10truefalse2 21falsetrue2 "},
        Case{"{% for x in range(end=10) %}{% if x == 2 %}{% continue %}{% endif %}{% if x == 4 %}{% break %}"
             "{% endif %}{{ x }}{% endfor %}",
             "", "013"},
        Case{"{% for x in 'abc' %}{% set_global y %}<{{ x }}{% if x == 'b' %}{% break %}{% endif %}>{% endset %}"
             "{{ y }}{% filter upper %}{{ x }}{% continue %}{% endfilter %}.{% endfor %}{{ y }}",
             "", "<a>A<b"},
        Case{"{% for x in [1, 2] %}{% set y = x %}{% endfor %}{{ y is defined }}", "", "false"},
        Case{"{% for x in [1, 2] %}{% set_global y = x %}{% endfor %}{{ y }}", "", "2"},
        Case{"{% set who = 'shadow' %}{{ who }}", R"({"who": "request"})", "shadow"},
        Case{"{% set x %}a{{ 1 + 1 }}b{% endset %}[{{ x }}]", "", "[a2b]"},
        Case{"{% filter upper %}abc{{ 'd' }}{% endfilter %}", "", "ABCD"},
        Case{"{% filter replace(from='a', to='b') %}aaa{% endfilter %}", "", "bbb"},
        Case{"{% block main %}in{% endblock main %}", "", "in"},
        Case{"{% macro hi(name, greeting='Hi') %}{{ greeting }} {{ name }}{% endmacro %}{{ hi(name='x') }}, "
             "{{ hi(greeting='Yo', name='y', extra=1) }}",
             "", "Hi x, Yo y"},
        Case{"{{ twice(n=2) }}{% macro twice(n) %}{{ n * 2 }}{% endmacro twice %}", "", "4"},
        Case{"{% set top = 't' %}{% macro m(a) %}{{ a }}{{ top }}{{ local is defined }}{% endmacro %}"
             "{% for local in [1] %}{{ m(a=1) }}{% endfor %}",
             "", "1tfalse"},
        Case{"{% macro count(n) %}{% if n > 0 %}{{ n }}{{ count(n=n - 1) }}{% endif %}{% endmacro %}{{ count(n=3) }}",
             "", "321"}));

// and and or return an operand, not a boolean. // rounds down and % takes the sign of the divisor:
// -7 // 2 is -4 and -7 % 3 is 2. ** groups to the right, so 2 ** 3 ** 2 is 2 ** 9 = 512, but a
// leading minus binds tighter, so -2 ** 2 is 4. A filter binds tighter than a comparison but
// looser than minus: -x | abs is 5. Looking up a member of something missing gives undefined,
// which default can replace. Slice bounds are clamped, and a step of 2^127 - 1 must not overflow
// the index.
INSTANTIATE_TEST_SUITE_P(
    Expressions, Statements,
    testing::Values(
        Case{"{{ 1 if x else 2 }}{{ 1 if y else 2 }}", R"({"x": 1})", "12"},
        Case{"{{ 0 or 'b' }} {{ 'a' or 'b' }} {{ 0 and 'b' }} {{ 1 and 'b' }} {{ not 0 }}", "", "b a 0 b true"},
        Case{"{{ missing or 'fallback' }} {{ not missing }}", "", "fallback true"},
        Case{"{{ 1 == 1.0 }} {{ [1, {'a': 2}] == [1.0, {'a': 2}] }} {{ 1 == '1' }} {{ none != false }}", "",
             "true true false true"},
        Case{"{{ {'a': 1, 'b': 2} == {'b': 2, 'a': 1} }} {{ missing == missing2 }}", "", "true true"},
        Case{"{{ 1 < 2 }} {{ 2 <= 1.5 }} {{ 'a' < 'b' }} {{ 'B' > 'a' }} {{ 3 >= 3 }}", "",
             "true false true false true"},
        Case{"{{ 2 in [1, 2] }} {{ 'a' in {'a': 1} }} {{ 'ell' in 'hello' }} {{ 3 not in [1] }}", "",
             "true true true true"},
        Case{"{{ x is defined }} {{ y is not defined }} {{ 3 is odd }} {{ 4 is divisible_by(divisor=2) }}",
             R"({"x": 1})", "true true true true"},
        Case{"{{ 'a' ~ 1 ~ none ~ [1] ~ 2.5 }}", "", "a1[1]2.5"},
        Case{"{{ 1 + 2 * 3 - 4 }} {{ (1 + 2) * 3 }} {{ 'a' + 'b' }} {{ [1] + [2] }}", "", "3 9 ab [1,2]"},
        Case{"{{ 7 / 2 }} {{ 4 / 2 }} {{ 7 // 2 }} {{ -7 // 2 }} {{ 7 % 3 }} {{ -7 % 3 }} {{ 7 % -3 }}", "",
             "3.5 2.0 3 -4 1 2 -2"},
        Case{"{{ 7.5 // 2 }} {{ -7.5 % 2 }} {{ 2 * 1.5 }}", "", "3.0 0.5 3.0"},
        Case{"{{ 2 ** 3 ** 2 }} {{ 2 ** -1 }} {{ -2 ** 2 }} {{ 2 ** 0.5 > 1.41 }}", "", "512 0.5 4 true"},
        Case{"{{ -x | abs }} {{ - -3 }} {{ 1 - -1 }}", R"({"x": 5})", "5 3 2"},
        Case{"{{ 170141183460469231731687303715884105727 }}", "", "170141183460469231731687303715884105727"},
        Case{"{{ 18446744073709551615 + 1 }}", "", "18446744073709551616"},
        Case{"{{ a.b }} {{ a['b'] }} {{ a.c.0 }} {{ a.c[-1] }} {{ a.c['1'] }} {{ a.d.if }}",
             R"({"a": {"b": 1, "c": [5, 6], "d": {"if": 7}}})", "1 1 5 6 6 7"},
        Case{"{{ s[0] }}{{ s[-1] }} {{ s[1:3] }} {{ s[::-1] }} {{ s[:100] }} {{ a[1:] }} {{ a[::2] }}",
             R"({"s": "héllo", "a": [1, 2, 3]})", "ho él olléh héllo [2,3] [1,3]"},
        Case{"{{ a[1::170141183460469231731687303715884105727] }} {{ s[1::170141183460469231731687303715884105727] }} "
             "{{ a[5:-9:-1] }}",
             R"({"s": "héllo", "a": [1, 2, 3]})", "[2] é [3,2,1]"},
        Case{"{{ query.a.b | default(value=1) }} {{ n.x | default(value=2) }}", R"({"n": null})", "1 2"},
        Case{"{{ c | length > 2 and c[0] == \"page\" and c[1] | int(default=1) or 1 }}", R"({"c": ["page", "x", "z"]})",
             "1"},
        Case{"{% for i in range(end=limit | default(value=3)) %}{{ i }}{% endfor %}", "", "012"},
        Case{"{% set u = missing %}{{ u is undefined }} {{ [missing] | length }} {{ f(x=missing) }}"
             "{% macro f(x) %}{{ x is undefined }}{% endmacro %}",
             "", "true 1 true"}));

}  // namespace
}  // namespace tarnwhisk::jinja
