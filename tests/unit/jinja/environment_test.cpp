/*
 * Checks that an Environment can be extended with functions, filters and tests, that a compiled
 * template knows whether it calls a marked name, and that one template can be rendered from
 * several threads. Names are registered on a mutable Environment first, which then moves into a
 * shared const one that templates are compiled against. Later additions therefore need a copy, as
 * the marking test makes.
 */
#include "jinja/environment.h"

#include <thread>

#include "tests/unit/jinja/render.h"

namespace tarnwhisk::jinja {
namespace {

// What a later layer registers: its own function, filter and test beside the standard ones.
std::shared_ptr<const Environment> extended() {
  Environment environment = Environment::standard();
  environment.add_function("pick", [](const Arguments& arguments) -> Outcome<Value> {
    // TRY returns the error to the caller, so a call without from ends here and the engine adds
    // the position.
    const std::string_view from = TRY(arguments.string("from"));
    const Integer at = TRY(arguments.whole_or("at", 0));
    // The index must lie within the text; the templates here stay between 0 and 2 on three
    // letters.
    return Value(from.substr(static_cast<std::size_t>(at), 1));
  });
  environment.add_function("args", [](const Arguments& arguments) -> Outcome<Value> {
    std::vector<Map::Entry> entries;
    for (const Argument& argument : arguments.all()) entries.emplace_back(argument.name, argument.value);
    // Counts members after the conversion to JSON, so the call with a, b and a again gives 2, not
    // 3.
    return Value(to_json(Value::map(std::move(entries))).as_object().size());
  });
  environment.add_filter("shout", [](const Value& input, const Arguments&) -> Outcome<Value> {
    if (input.truthy()) return Value(input.printed() + "!");
    return std::unexpected(Error::plain("shout filter needs something to say"));
  });
  environment.add_test("short", [](const Value& input, const Arguments& arguments) -> Outcome<bool> {
    // The comparison is strict: with the default of 3, two letters are short and three are not.
    return TRY(expect_string(input)).size() < TRY(arguments.whole_or("than", 3));
  });
  return std::make_shared<const Environment>(std::move(environment));
}

TEST(Environment, RegisteredNamesJoinTheLanguage) {
  const auto environment = extended();
  // A float with a whole value passes as a whole number: at=1.0 picks "b".
  EXPECT_EQ(
      outcome_of(render("{{ pick(from='abc', at=1.0) | shout }} {{ 'ab' is short }} {{ 'abcd' is short(than=9) }}", "",
                        environment)),
      "b! true true");
  EXPECT_EQ(outcome_of(render("{{ args() }} {{ args(a=missing, b=none, a=2) }}", "", environment)), "0 2");
  // A plain error passes unchanged; the engine's own argument errors get the call's position.
  EXPECT_EQ(outcome_of(render("{{ '' | shout }}", "", environment)), "error: shout filter needs something to say");
  EXPECT_EQ(outcome_of(render("\n  {{ pick() }}", "", environment)),
            "error: Missing keyword argument `from` at line 2 column 6");
  // Without the extended environment the name is unknown, so registering it did not change what
  // render uses by default.
  EXPECT_EQ(outcome_of(render("{{ pick(from='a') }}")), "error: Unknown function `pick` at line 1 column 4");
}

// A marked name counts wherever the source calls it, as a function, a filter or a filter block, taken or not.
TEST(Environment, TemplatesTellWhetherTheyCallAMarkedName) {
  // A copy, because the shared environment is const and mark() changes it.
  Environment environment = *extended();
  environment.mark("pick");
  environment.mark("shout");
  // A name can be marked without being registered. In the cases below a macro of that name takes
  // the call, which then does not count.
  environment.mark("no_such_function");
  const auto marked = std::make_shared<const Environment>(std::move(environment));
  const std::pair<std::string_view, bool> cases[] = {
      {"{{ pick(from='a') }}", true},
      {"{{ 'a' | upper | shout }}", true},
      {"{% filter shout %}a{% endfilter %}", true},
      {"{% if false %}{{ pick(from='a') }}{% endif %}", true},
      {"{{ 'pick' }}{# shout #}{{ pick }}", false},
      {"{% macro no_such_function() %}x{% endmacro %}{{ no_such_function() }}", false},
      {"{{ 'a' | upper }}", false},
  };
  for (const auto& [source, calls] : cases) {
    EXPECT_EQ((*Template::compile(marked, std::string(source)))->calls_marked(), calls) << source;
  }
}

TEST(Environment, OneTemplateServesManyThreads) {
  // With n=6 the index runs 0, 1, 2, 0, 1, 2, so "abc" gives ABCABC.
  const auto compiled =
      *Template::compile(extended(), "{% for i in range(end=n) %}{{ pick(from=word, at=i % 3) | upper }}{% endfor %}");
  std::vector<std::jthread> threads;
  std::atomic<int> wrong = 0;
  for (int thread = 0; thread < 4; ++thread) {
    // The loop variable is captured by value, as it changes while the threads run; the rest
    // outlives them.
    threads.emplace_back([&, thread] {
      Context context;
      context.set("word", Value(thread % 2 == 0 ? "abc" : "xyz"));
      context.set("n", Value(6));
      const std::string expected = thread % 2 == 0 ? "ABCABC" : "XYZXYZ";
      for (int round = 0; round < 500; ++round) {
        if (compiled->render(context) != expected) ++wrong;
      }
    });
  }
  // Destroying a jthread joins it, so the count is final before it is read.
  threads.clear();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace tarnwhisk::jinja
