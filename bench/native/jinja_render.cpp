// Rendering a small JSON answer: against fmt::format of the same text, and across threads.
//
// Each render builds its context, as a response does from its request, and each thread renders its own compiled
// copy, as each worker keeps its own.

#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "bench/native/measure.h"
#include "jinja/template.h"

namespace {

using namespace tarnwhisk;

constexpr std::string_view kTemplate =
    R"({"id": {{ id }}, "name": "{{ name }}", "email": "{{ email }}", "active": {{ active }}, "score": {{ score }}, )"
    R"("tags": ["alpha", "beta", "gamma"], "meta": {"source": "mock", "version": 3, "region": "eu-west"}})";

std::string with_fmt(std::size_t index) {
  return fmt::format(
      R"({{"id": {}, "name": "{}", "email": "{}", "active": {}, "score": {}, )"
      R"("tags": ["alpha", "beta", "gamma"], "meta": {{"source": "mock", "version": 3, "region": "eu-west"}}}})",
      index, "Ada Lovelace", "ada@example.com", index % 2 == 0, 4.5);
}

const jinja::Template& thread_template() {
  static const auto environment = std::make_shared<const jinja::Environment>(jinja::Environment::standard());
  thread_local const auto compiled = *jinja::Template::compile(environment, std::string(kTemplate));
  return *compiled;
}

std::string with_template(std::size_t index) {
  jinja::Context context;
  context.set("id", jinja::Value(index));
  context.set("name", jinja::Value("Ada Lovelace"));
  context.set("email", jinja::Value("ada@example.com"));
  context.set("active", jinja::Value(index % 2 == 0));
  context.set("score", jinja::Value(4.5));
  return *thread_template().render(context);
}

}  // namespace

int main() {
  using bench::Bound;
  if (with_template(1) != with_fmt(1)) {
    fmt::print(stderr, "the two texts differ:\n{}\n{}\n", with_template(1), with_fmt(1));
    return 1;
  }
  constexpr std::size_t kCalls = 200'000;
  // The best of a few runs, since other work on the machine slows some of them.
  const auto best_rate = [](auto call, std::size_t threads) {
    double best = 0;
    for (int run = 0; run < 3; ++run) best = std::max(best, bench::rate(kCalls, call, threads));
    return best;
  };
  const auto render = [](std::size_t index) { bench::keep(with_template(index)); };
  const double fmt_rate = best_rate([](std::size_t index) { bench::keep(with_fmt(index)); }, 1);
  const double one_thread = best_rate(render, 1);
  const double four_threads = best_rate(render, 4);
  bench::report("jinja: render time against fmt::format, 200 bytes, five values", fmt_rate / one_thread, Bound::AtMost,
                10);
  bench::report("jinja: render rate of 4 threads against 1", four_threads / one_thread, Bound::AtLeast, 3);
}
