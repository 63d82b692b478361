/*
 * Checks that compiling and rendering stop with an error at each resource bound, and that long or
 * heavy templates within the bounds still finish. Most templates are built by repeating a small
 * piece and go through the shared render helper, so a limit shows up as error text. The last test
 * adds a function that compiles and renders text during a render, to show that nesting is bounded
 * and that inner renders draw on the outer one's budget.
 */
#include "jinja/limits.h"

#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

std::shared_ptr<const Template> unwrap_template(Outcome<std::shared_ptr<const Template>> compiled) {
  // The helper returns a value, so it cannot use a gtest ASSERT, which needs a void function.
  // Throwing ends the test with the compile error as its message.
  if (!compiled) throw std::runtime_error(compiled.error().text());
  return *std::move(compiled);
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t at = 0; at < count; ++at) out += piece;
  return out;
}

TEST(Limits, NestingIsBoundedWhenCompiling) {
  EXPECT_EQ(outcome_of(render("{{ " + repeat("(", 100) + "1" + repeat(")", 100) + " }}")), "1");
  // The opening "{{ " takes three columns, so bracket n stands in column 3 + n, and column 132 is
  // the 129th bracket.
  EXPECT_EQ(outcome_of(render("{{ " + repeat("[", 200) + repeat("]", 200) + " }}")),
            "error: Invalid syntax: nested too deeply at line 1 column 132");
  EXPECT_EQ(outcome_of(render("{{ " + repeat("-", 5000) + "1 }}")),
            "error: Invalid syntax: nested too deeply at line 1 column 131");
  EXPECT_EQ(outcome_of(render(repeat("{% if true %}", 200))).substr(0, 44),
            "error: Invalid syntax: nested too deeply at ");
  // The 0 and 500000 pairs of + and 1 make 1000001 tokens even before the braces are counted, just
  // past the bound.
  EXPECT_EQ(outcome_of(render("{{ 0" + repeat("+1", 500'000) + " }}")),
            "error: Invalid syntax: more than 1000000 tokens at line 1 column 1000003");
}

// Length is not depth: 50000 links must pass although 200 nested brackets are refused. Recursing
// once per link, in parsing, evaluating or destroying the template, could overflow the stack here.
TEST(Limits, FlatChainsNeedNoStack) {
  const std::size_t length = 50'000;
  EXPECT_EQ(outcome_of(render("{{ 0" + repeat(" + 1", length) + " }}")), std::to_string(length));
  EXPECT_EQ(outcome_of(render("{{ x" + repeat(" | trim", length) + " }}", R"({"x": " a "})")), "a");
  EXPECT_EQ(outcome_of(render("{{ x" + repeat(".a", length) + " is defined }}")), "false");
  EXPECT_EQ(outcome_of(render("{% if false %}" + repeat("{% elif false %}", length) + "{% else %}e{% endif %}")), "e");
  // ** groups to the right, unlike + above, so this chain also covers operands that lean the other
  // way.
  EXPECT_EQ(outcome_of(render("{{ 1" + repeat(" ** 1", length) + " }}")), "1");
}

TEST(Limits, LongBodiesCountTowardTheWork) {
  const std::string body = repeat("a{##}", 1000);
  // A pass writes 1000 bytes, so 64 MiB of output would be reached in pass 67109. The work has to
  // run out before that, which means that a pass must cost more than about 4000 units.
  EXPECT_THAT(outcome_of(render("{% for i in range(end=1000) %}{% for j in range(end=1000) %}" + body +
                                "{% endfor %}{% endfor %}")),
              testing::StartsWith("error: Limit exceeded: 268435456 units of work (bytes, values and operations) at"));
}

// Work is charged for what is really read or built, so that these stay far below the budget.
TEST(Limits, CommonHeavyTemplatesFitTheWork) {
  // The numbers below 6000 have 10 + 180 + 2700 + 20000 = 22890 digits, and 6000 commas make
  // 28890. Copying the growing text on every pass adds up to about 84 million bytes, still under
  // the budget.
  EXPECT_EQ(outcome_of(render("{% set o = '' %}{% for i in range(end=6000) %}{% set_global o = o ~ i ~ ',' %}"
                              "{% endfor %}{{ o | length }}")),
            "28890");
  // Twenty doublings make s 1 MiB long. Charging its full length for each of the 3000 comparisons
  // with 'x' would come to nearly 3 GiB and fail.
  EXPECT_EQ(outcome_of(render("{% set s = 'a' %}{% for i in range(end=20) %}{% set_global s = s ~ s %}{% endfor %}"
                              "{% for i in range(end=3000) %}{% if s == 'x' %}{% endif %}{% endfor %}ok")),
            "ok");
}

// Sorting costs far more than reading: with most of the budget spent on comparing a text of 1 MiB, there is room
// left to read an array of 200000 items, but not to sort it.
TEST(Limits, OrderingCountsTowardTheWork) {
  // The budget is 256 MiB of units and the 245 comparisons use 245 of them, so the count of 245
  // must change whenever the budget or the charge for comparing does.
  const std::string spent =
      "{% set s = 'a' %}{% for i in range(end=20) %}{% set_global s = s ~ s %}{% endfor %}"
      "{% for i in range(end=245) %}{% set t = s == s %}{% endfor %}"
      "{% set a = range(end=100000) + range(end=100000) %}";
  EXPECT_EQ(outcome_of(render(spent + "{{ a | reverse | length }}")), "200000");
  EXPECT_THAT(outcome_of(render(spent + "{{ a | sort | length }}")),
              testing::StartsWith("error: Limit exceeded: 268435456 units of work (bytes, values and operations) at"));
}

TEST(Limits, RenderingStopsAtEachLimit) {
  struct Case {
    std::string source;
    std::string_view expected;
  };
  // Each source is sized to meet its own limit before another. Ten bytes doubled 22 times are 40
  // MiB, so one string still fits but printing it twice passes 64 MiB; the 23rd doubling would
  // already be too long for a string. In the row with s == s, 13 doublings give 81920 bytes, and
  // about 3277 comparisons use up the work long before a million iterations. The widest range
  // spans 2^64 - 2, more than a signed 64-bit count can hold.
  const Case cases[] = {
      {"{{ range(end=100000) | length }}", "100000"},
      {"{{ range(end=100001) }}", "error: Limit exceeded: 100000 elements in a range at line 1 column 4"},
      {"{{ range(end=9223372036854775807, start=-9223372036854775807) }}",
       "error: Limit exceeded: 100000 elements in a range at line 1 column 4"},
      {"{% for i in range(end=100000) %}{% for j in range(end=11) %}{% endfor %}{% endfor %}",
       "error: Limit exceeded: 1000000 loop iterations, macro calls and renders at line 1 column 33"},
      {"{% macro m() %}{{ m() }}{% endmacro %}{{ m() }}",
       "error: Limit exceeded: macros nest 32 deep at line 1 column 19"},
      {"{% set x = 0 %}{% for i in range(end=300) %}{% set_global x = [x] %}{% endfor %}",
       "error: Limit exceeded: values nest 256 deep at line 1 column 63"},
      {"{% set s = '0123456789' %}{% for i in range(end=30) %}{% set_global s = s ~ s %}{% endfor %}",
       "error: Limit exceeded: 64 MiB in one string at line 1 column 75"},
      {"{% set s = '0123456789' %}{% for i in range(end=22) %}{% set_global s = s ~ s %}{% endfor %}"
       "{% for i in range(end=3) %}{{ s }}{% endfor %}",
       "error: Limit exceeded: 64 MiB of output at line 1 column 120"},
      {"{% set s = '0123456789' %}{% for i in range(end=13) %}{% set_global s = s ~ s %}{% endfor %}"
       "{% for i in range(end=1000) %}{% for j in range(end=1000) %}{% set n = s == s %}{% endfor %}{% endfor %}",
       "error: Limit exceeded: 268435456 units of work (bytes, values and operations) at line 1 column 166"},
      {"{% set a = range(end=100000) %}{% for i in range(end=30) %}{% set_global a = a + a %}{% endfor %}",
       "error: Limit exceeded: 64 MiB in one array at line 1 column 80"},
      {"{% set x = [1] %}{% for i in range(end=30) %}{% set_global x = [x, x] %}{% endfor %}",
       "error: Limit exceeded: 16777216 parts in one value at line 1 column 64"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_of(render(c.source)), c.expected) << c.source;
}

// A function that renders the text it is given, as world fields do inside a render. The inner render sees `text` and
// `depth`.
std::shared_ptr<const Environment> nesting_environment() {
  auto environment = std::make_shared<Environment>(Environment::standard());
  // The environment owns the function, so capturing a shared pointer to it would form a cycle and
  // it would never be freed. lock() works during a render because the test still holds the
  // environment.
  std::weak_ptr<const Environment> self = environment;
  environment->add_function("inner", [self](const Arguments& arguments) -> Outcome<Value> {
    const std::string_view text = TRY(arguments.string("text"));
    // TRY returns a failure as the function's own result, so a limit met deep inside reaches the
    // outermost render.
    const auto compiled = TRY(Template::compile(self.lock(), std::string(text)));
    Context context;
    context.set("text", Value(text));
    context.set("depth", *TRY(arguments.required("depth")));
    return Value(TRY(compiled->render(context)));
  });
  return environment;
}

TEST(Limits, InnerRendersNestAndShareTheBudget) {
  const auto environment = nesting_environment();
  // In the format string doubled braces stand for single ones, so levels = 15 gives a text
  // starting with {% if depth < 15 %}{{ inner(.
  const auto nest = [&](int levels) {
    // Each level's text differs from the one above by a comment, so only the depth can stop it.
    const std::string text = fmt::format(
        "{{% if depth < {} %}}{{{{ inner(text=text ~ '{{##}}', depth=depth + 1) }}}}{{% else %}}{{{{ depth }}}}{{% "
        "endif %}}",
        levels);
    Context context;
    context.set("text", Value(text));
    context.set("depth", Value(0));
    return outcome_of(unwrap_template(Template::compile(environment, text))->render(context));
  };
  // Depths 0 to 15 are 16 renders, the most allowed; one more level asks for a 17th.
  EXPECT_EQ(nest(15), "15");
  EXPECT_EQ(nest(16), "error: Limit exceeded: renders nest 16 deep at line 1 column 23");

  // The first inner call renders t with text set to t, so the second call asks for the very text
  // that is still being rendered.
  EXPECT_EQ(outcome_of(
                render("{% set t = '{{ inner(text=text, depth=0) }}' %}{{ inner(text=t, depth=0) }}", "", environment)),
            "error: Limit exceeded: a template that is being rendered renders itself at line 1 column 4");

  // Each outer pass costs one iteration, one render and 99 inner iterations, 101 in all, so a
  // shared budget of a million ends in pass 9901. Counted separately, neither loop would come near
  // it.
  const std::string busy =
      "{% for i in range(end=100000) %}{{ inner(text='{% for j in range(end=99) %}{% endfor %}', depth=0) }}"
      "{% endfor %}";
  EXPECT_EQ(outcome_of(render(busy, "", environment)),
            "error: Limit exceeded: 1000000 loop iterations, macro calls and renders at line 1 column 1");
  // The budget is the outer render's: the next render starts afresh.
  EXPECT_EQ(outcome_of(render("{{ inner(text='{{ depth }}', depth=3) }}", "", environment)), "3");
}

}  // namespace
}  // namespace tarnwhisk::jinja
