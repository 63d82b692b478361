#include "config/template_formatter.h"

#include <string_view>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

struct Case {
  std::string_view body;
  std::string_view formatted;
};

void expect_layouts(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(format_body(c.body), c.formatted) << c.body;
}

TEST(FormatBody, LeavesAloneWhatItCannotLayOut) {
  expect_layouts({
      {"", ""},
      {" \n ", " \n "},
      {" not json ", " not json "},
      {R"( {"a": 1,} )", R"( {"a": 1,} )"},
      // Rounding would change it.
      {R"({"id": 123456789012345678901234567890})", R"({"id": 123456789012345678901234567890})"},
      {R"([-9223372036854775809])", R"([-9223372036854775809])"},
      // So would the writer's spelling of a number, an escape or a repeated key.
      {"1.50", "1.50"},
      {R"({"a":[1,2.50,{}]})", R"({"a":[1,2.50,{}]})"},
      {R"(["\u00e9", "\/", 1E3])", R"(["\u00e9", "\/", 1E3])"},
      {R"({"a":1,"b":"x","a":3})", R"({"a":1,"b":"x","a":3})"},
  });
}

TEST(FormatBody, PrettyPrintsJsonWithoutTags) {
  expect_layouts({
      {"5", "5"},
      {R"( "x" )", R"("x")"},
      {R"({"a":[1,2.5,{}],"b":[]})", "{\n  \"a\": [\n    1,\n    2.5,\n    {}\n  ],\n  \"b\": []\n}"},
      {"{\n  \"a\": 1\n}", "{\n  \"a\": 1\n}"},
      {R"({"a":1,"b":"\u0001é/"})", "{\n  \"a\": 1,\n  \"b\": \"\\u0001é/\"\n}"},
      {R"([18446744073709551615, -9223372036854775808])", "[\n  18446744073709551615,\n  -9223372036854775808\n]"},
  });
}

TEST(FormatBody, NormalizesTagsInOtherText) {
  expect_layouts({
      // The text around the tags is output, its ends too.
      {"  Hello {{name}}!  ", "  Hello {{ name }}!  "},
      {"line {{x}}\n", "line {{ x }}\n"},
      {"{{-name-}}", "{{- name -}}"},
      {"{%if x%}a{%endif%}", "{% if x %}a{% endif %}"},
      {"{{}} {%%} {##} {{   }}", "{{}} {%%} {##} {{  }}"},
      {"{# note #} {{ open", "{# note #} {{ open"},
      {"{{ value }}", "{{ value }}"},
      // Prose with brackets is not JSON; its spaces stay.
      {"[INFO] hello {{ name }} [done]", "[INFO] hello {{ name }} [done]"},
      {"{ \"a\": {{x}} and more }", "{ \"a\": {{ x }} and more }"},
  });
}

// A tag ends where the template language ends it: not at a closer inside one of its strings or brackets.
TEST(FormatBody, ReadsTheStringsOfATag) {
  expect_layouts({
      {R"(a{{"x}}y"}}b)", R"(a{{ "x}}y" }}b)"},
      {R"({%set s = "%}"%}{{s}})", R"({% set s = "%}" %}{{ s }})"},
      {R"({{"{{"}}{{"}}"}})", R"({{ "{{" }}{{ "}}" }})"},
      {R"({{'p}}q' ~ "}}"}})", R"({{ 'p}}q' ~ "}}" }})"},
      {R"({{x|replace(from="a", to="}}")}})", R"({{ x|replace(from="a", to="}}") }})"},
      {R"({{"a\"}}"}}!)", R"({{ "a\"}}" }}!)"},
      {R"({{{"a": 1}["a"]}})", R"({{ {"a": 1}["a"] }})"},
      // What the template language cannot read is left as written: a string that never closes, a character it
      // does not take between tokens.
      {R"({{ "x }} {{y}})", R"({{ "x }} {{y}})"},
      {"{{ x}} {{y}}", "{{ x}} {{y}}"},
  });
}

TEST(FormatBody, LaysOutJsonWithTags) {
  expect_layouts({
      {R"({"id": {{id}}, "tags": [ ], "name": "{{ name }}"})",
       "{\n  \"id\": {{ id }},\n  \"tags\": [],\n  \"name\": \"{{ name }}\"\n}"},
      {"[1,{{x}},]", "[1,{{ x }},]"},
      // A quote inside a tag inside a string does not end the string.
      {R"({"at": "{{ now() | date(format="%H:%M, %d") }}", "n": {{n}}})",
       "{\n  \"at\": \"{{ now() | date(format=\"%H:%M, %d\") }}\",\n  \"n\": {{ n }}\n}"},
      {"[{% for u in users %}{\"id\": {{u.id}}}{% if not loop.last %},{% endif %}{% endfor %}]",
       "[\n  {% for u in users %}\n    {\n      \"id\": {{ u.id }}\n    }{% if not loop.last %},{% endif %}\n  {% "
       "endfor "
       "%}\n]"},
      {"[\n{% for u in users %}\n{{u}},\n{% endfor %}\n]",
       "[\n  {% for u in users %}\n    {{ u }},\n  {% endfor %}\n]"},
      {"{\"a\": {% if x %}\n1\n{% else %}\n2\n{% endif %}, \"b\": 3}",
       "{\n  \"a\": \n  {% if x %}\n    1\n  {% else %}\n    2\n  {% endif %}\n  ,\n  \"b\": 3\n}"},
      {"{\"a\": {% if x %} \"p q\" {% else %} 2 {% endif %}, \"b\": 3}",
       "{\n  \"a\": {% if x %}\"p q\"{% else %}2{% endif %},\n  \"b\": 3\n}"},
      {"{# head #}[1]", "{# head #}[\n  1\n]"},
      {R"({"s":"{{"x}}y"}}","n":{{n}}})", "{\n  \"s\": \"{{\"x}}y\"}}\",\n  \"n\": {{ n }}\n}"},
      // Characters, not bytes, are scanned; a space that JSON does not skip is no layout's to drop.
      {"[{{x}},\u3000\u00a0\"\u00e9 \u3000\"]", "[{{ x }},\u3000\u00a0\"\u00e9 \u3000\"]"},
      {"[{{x}}, \"\u00e9 \u3000\"]", "[\n  {{ x }},\n  \"\u00e9 \u3000\"\n]"},
      {"[{{x}}]]]", "[{{ x }}]]]"},
      // An "if" with no statement tag after it has no matching end.
      {"{\"a\": {% if x %}{% if y %}1{% endif %}}", "{\n  \"a\": {% if x %}{% if y %}1{% endif %}}"},
      {"{\"a\": \"open {{x}}", "{\"a\": \"open {{ x }}"},
  });
}

// Only a template that renders JSON is laid out as JSON: a tag that prints a text which cannot stand where it stands
// keeps the text around it as it is.
TEST(FormatBody, LaysOutOnlyWhatRendersJson) {
  expect_layouts({
      {R"({"s": "{{ "say \"hi\"" }}"})", R"({"s": "{{ "say \"hi\"" }}"})"},
      {R"({"s": "{{'a\\b'}}"})", R"({"s": "{{ 'a\\b' }}"})"},
      {R"({"a": {{"x"}}})", R"({"a": {{ "x" }}})"},
      {"[{%set s = 2%}\"%}\r", "[{% set s = 2 %}\"%}\r"},
      // A branch that holds one quote of a pair makes a string of what the layout takes for JSON, or the reverse.
      {R"({"s": "a{%if x%}"}{%endif%}"})", R"({"s": "a{% if x %}"}{% endif %}"})"},
      {R"({"a": {{"[1]"}}, "s": "{{'ok'}}"})", "{\n  \"a\": {{ \"[1]\" }},\n  \"s\": \"{{'ok'}}\"\n}"},
  });
}

// A template that opens with exactly this comment answers bytes; the layout neither makes nor unmakes it.
TEST(FormatBody, KeepsWhetherATemplateAnswersBytes) {
  expect_layouts({
      {"{#base64#}SGVsbG8=", "{#base64#}SGVsbG8="},
      {"{#  base64 #}SGVsbG8=", "{#  base64 #}SGVsbG8="},
      {" {# base64 #}SGVsbG8=", " {# base64 #}SGVsbG8="},
      {"{# base64 #}SGVsbG8={{x}}", "{# base64 #}SGVsbG8={{ x }}"},
      {"{#base64#}[{{x}}]", "{#base64#}[{{x}}]"},
  });
}

TEST(FormatLiteralBody, LaysOutJsonAndNothingElse) {
  for (const Case& c : std::initializer_list<Case>{
           {"a {{1}} b", "a {{1}} b"},
           {"Dear {{name}},", "Dear {{name}},"},
           {"{#c#}", "{#c#}"},
           {"two lines\n", "two lines\n"},
           {R"({"a":"{{1}}"})", "{\n  \"a\": \"{{1}}\"\n}"},
           {R"([1,2.50])", R"([1,2.50])"},
           {" [1, 2] ", "[\n  1,\n  2\n]"},
           // A form feed is no JSON white space: the body is no JSON, and is served with it.
           {"0\f", "0\f"},
           {"\f[1]", "\f[1]"},
       }) {
    EXPECT_EQ(format_literal_body(c.body), c.formatted) << c.body;
  }
}

// Openers without closers and long runs of inline conditionals are each looked at once.
TEST(FormatBody, StaysLinearOnLargeBodies) {
  std::string openers = "{{ x }} ";
  for (int i = 0; i < 200'000; ++i) openers += "{{";
  EXPECT_EQ(format_body(openers), openers);

  // Deeper than a document may nest, it is not laid out as one.
  const std::string deep = std::string(100'000, '[') + "{{x}}" + std::string(100'000, ']');
  EXPECT_TRUE(format_body(deep) == std::string(100'000, '[') + "{{ x }}" + std::string(100'000, ']'));

  std::string conditionals = "{\"a\": 1";
  for (int i = 0; i < 50'000; ++i) conditionals += "{% if x %}";
  for (int i = 0; i < 50'000; ++i) conditionals += "{% endif %}";
  conditionals += "}";
  const std::string formatted = format_body(conditionals);
  EXPECT_TRUE(formatted.starts_with("{\n  \"a\": 1{% if x %}{% if x %}")) << formatted.substr(0, 80);
}

}  // namespace
}  // namespace tarnwhisk::config
