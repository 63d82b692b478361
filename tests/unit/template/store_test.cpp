/*
 * Drives the template engine's store functions by rendering short templates and comparing the text
 * that comes out, which is the error's message where a call is refused. The fixture tests use a
 * store of their own with a hand-moved clock and run lists of steps in which later steps read what
 * earlier ones left behind. The shared tests render from several threads at once against one store
 * that outlives them, so their keys must not be used elsewhere in the same process.
 */
#include "template/store.h"

#include <atomic>
#include <set>
#include <thread>

#include "jinja/template.h"
#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

using Clock = core::PersistenceStore::Clock;
using namespace std::chrono_literals;

// A clock that moves only when a test moves it.
std::atomic<Clock::rep> fake_ticks = 0;
// The store is given this function's address, so the time it reads has to live outside the
// fixture.
Clock::time_point fake_now() { return Clock::time_point(Clock::duration(fake_ticks.load())); }

class StoreFunctions : public testing::Test {
 protected:
  // The store comes first because the lambda hands it to the functions while the environment is
  // being set up.
  StoreFunctions() : store_(std::make_shared<core::PersistenceStore>(&fake_now)) {
    // Every test starts at one hour, since the ticks outlive the fixture and would otherwise keep
    // what an earlier test advanced.
    fake_ticks = Clock::duration(1h).count();
    environment_ =
        environment_with([this](jinja::Environment& environment) { add_store_functions(environment, store_); });
  }

  std::string run(std::string_view text) const { return render_in(environment_, text); }

  static void advance(Clock::duration by) { fake_ticks += by.count(); }

  std::shared_ptr<core::PersistenceStore> store_;
  std::shared_ptr<const jinja::Environment> environment_;
};

// `wait_after` passes once the step has been checked, so it ages the entries for the next step and
// not for its own.
struct Step {
  std::string_view text;
  std::string_view expected;
  Clock::duration wait_after = Clock::duration::zero();
};

// A stored none reads like an absent key, and only `store_has` tells them apart: the first step
// gives `true|false`, the second `true|true`. The empty string is a key like others and can hold a
// nested value.
TEST_F(StoreFunctions, KeepValuesAndCounters) {
  // Counting over a value that is no signed 64-bit integer starts from zero, so "abc", 3.0 and
  // none each give 1 going up and -1 going down. The same happens to 18446744073709551615, which
  // counts to 1. At the upper limit the counter wraps: 9223372036854775807 plus one is
  // -9223372036854775808, and one down leads back.
  const Step steps[] = {
      {R"({{ store_get(key="k") is none }}|{{ store_has(key="k") }})", "true|false"},
      {R"({{ store_set(key="k", value=none) }}{{ store_get(key="k") is none }}|{{ store_has(key="k") }})", "true|true"},
      {R"({{ store_set(key="", value={"a": [1, 2.5]}) }}{{ store_get(key="").a[1] }})", "2.5"},
      {R"({{ store_incr(key="n") }},{{ store_incr(key="n") }},{{ store_decr(key="d") }})", "1,2,-1"},
      {R"({% for v in ["abc", 2.5, 3.0, true, none, [1]] %}{{ store_set(key="x", value=v) }})"
       R"({{ store_incr(key="x") }}{{ store_set(key="x", value=v) }}{{ store_decr(key="x") }} {% endfor %})",
       "1-1 1-1 1-1 1-1 1-1 1-1 "},
      {R"({{ store_set(key="w", value=9223372036854775807) }}{{ store_incr(key="w") }} )"
       R"({{ store_decr(key="w") }} {{ store_set(key="w", value=18446744073709551615) }}{{ store_incr(key="w") }})",
       "-9223372036854775808 9223372036854775807 1"},
      {R"({{ store_del(key="w") }}{{ store_del(key="never") }}{{ store_has(key="w") }})", "false"},
      {R"({{ store_keys() | sort | json_encode }})", R"(["","d","k","n","x"])"},
      {R"({{ store_clear() }}{{ store_keys() | json_encode }})", "[]"},
      {R"({{ store_set_nx(key="f", value=1) }} {{ store_set_nx(key="f", value=2) }} {{ store_get(key="f") }})",
       "true false 1"},
  };
  // The order matters: the listed keys are what the earlier steps wrote, with `w` missing because
  // it was deleted just before.
  for (const Step& step : steps) EXPECT_EQ(run(step.text), step.expected) << step.text;
}

// Both keys take a lifetime of -1, but only the absent one has to store something and so reports
// it. The `store_has` step then shows that the failed call left no entry, and the last step that
// `default` is required.
TEST_F(StoreFunctions, GetOrSetReturnsTheDefaultOnlyWhenItStoresIt) {
  const Step steps[] = {
      {R"({{ store_get_or_set(key="m", default={"b": 1, "a": 2}) | json_encode }})", R"({"b":1,"a":2})"},
      {R"({{ store_get(key="m").a }})", "2"},
      // A live value is returned without looking at the lifetime, even a bad one.
      {R"({{ store_get_or_set(key="m", default=0, ttl_seconds=-1).b }})", "1"},
      {R"({{ store_get_or_set(key="fresh", default=0, ttl_seconds=-1) }})",
       "Value `-1` is out of range for `u64` at line 1 column 4"},
      {R"({{ store_has(key="fresh") }})", "false"},
      {R"({{ store_get_or_set(key="fresh") }})", "Missing keyword argument `default` at line 1 column 4"},
  };
  for (const Step& step : steps) EXPECT_EQ(run(step.text), step.expected) << step.text;
}

// Remaining time is cut to whole seconds. Key `t` gets 10 seconds; 1ns later it shows 9, after 9
// more seconds it shows 0 while the value can still be read, and one second on it is gone.
TEST_F(StoreFunctions, ExpireEntriesAfterTheirLifetime) {
  // Key `c` lives 5 seconds and is counted after 3, which gives it 5 new ones: it is still there 4
  // seconds later and gone after 2 more. A lifetime of zero lasts while the clock stands still, so
  // `z` exists within its own render and has vanished 1ns later. The largest u64 is accepted as a
  // lifetime too.
  const Step steps[] = {
      {R"({{ store_set(key="t", value=1, ttl_seconds=10) }}{{ store_ttl(key="t") }})", "10", 1ns},
      {R"({{ store_ttl(key="t") }}|{{ store_set(key="p", value=1) }}{{ store_ttl(key="p") is none }})"
       R"(|{{ store_ttl(key="absent") is none }})",
       "9|true|true", 9s},
      {R"({{ store_ttl(key="t") }}|{{ store_get(key="t") }})", "0|1", 1s},
      {R"({{ store_ttl(key="t") is none }}|{{ store_get(key="t") is none }})", "true|true"},
      // Counting restarts a lifetime.
      {R"({{ store_set(key="c", value=5, ttl_seconds=5) }})", "", 3s},
      {R"({{ store_incr(key="c") }})", "6", 4s},
      {R"({{ store_get(key="c") }})", "6", 2s},
      {R"({{ store_has(key="c") }})", "false"},
      // A counter whose lifetime ran out starts over, without lifetime, even when nothing read it in between.
      {R"({{ store_set(key="r", value=41, ttl_seconds=1) }})", "", 2s},
      {R"({{ store_incr(key="r") }}|{{ store_ttl(key="r") is none }})", "1|true"},
      {R"({{ store_set(key="z", value=1, ttl_seconds=0) }}{{ store_has(key="z") }})", "true", 1ns},
      {R"({{ store_get(key="z") is none }}|{{ store_ttl(key="z") is none }})", "true|true"},
      {R"({{ store_set(key="f", value=1, ttl_seconds=2.0) }}{{ store_ttl(key="f") }})", "2"},
      {R"({{ store_set_nx(key="o", value=1, ttl_seconds=1) }})", "true", 2s},
      {R"({{ store_set_nx(key="o", value=2) }}{{ store_get(key="o") }})", "true2"},
      {R"({{ store_set(key="max", value=1, ttl_seconds=18446744073709551615) }}{{ store_has(key="max") }})", "true"},
  };
  for (const Step& step : steps) {
    // The clock does not move during a render, so calls within one template all see the same
    // moment.
    EXPECT_EQ(run(step.text), step.expected) << step.text;
    advance(step.wait_after);
  }
}

// An explicit none is refused as a lifetime; leaving the argument out is the way to store without
// one. The closing key count of 0 shows that none of the refused calls wrote anything.
TEST_F(StoreFunctions, RefuseBadArgumentsBeforeStoring) {
  const Step steps[] = {
      {R"({{ store_get(key=1) }})",
       "Invalid type for the value, expected `string` but got `integer` at line 1 column 4"},
      {R"({{ store_get() }})", "Missing keyword argument `key` at line 1 column 4"},
      {R"({{ store_set(key="a") }})", "Missing keyword argument `value` at line 1 column 4"},
      {R"({{ store_set(key="a", value=1, ttl_seconds=1.5) }})",
       "Invalid type for the value, expected `whole number` but got `float` at line 1 column 4"},
      {R"({{ store_set(key="a", value=1, ttl_seconds="10") }})",
       "Invalid type for the value, expected `whole number` but got `string` at line 1 column 4"},
      {R"({{ store_set_nx(key="a", value=1, ttl_seconds=none) }})",
       "Invalid type for the value, expected `whole number` but got `none` at line 1 column 4"},
      {R"({{ store_set(key="a", value=1, ttl_seconds=-1) }})",
       "Value `-1` is out of range for `u64` at line 1 column 4"},
      {R"({{ store_keys() | length }})", "0"},
  };
  for (const Step& step : steps) EXPECT_EQ(run(step.text), step.expected) << step.text;
}

// Through the process-wide store that every render reaches.
TEST(SharedStore, CountsExactlyAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRenders = 500;
  std::vector<std::string> firsts(kThreads);
  {
    // A jthread joins when destroyed, so the end of this block waits for all renders before the
    // totals are read.
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([thread, &firsts] {
        // Formatting halves the doubled braces, so thread 3 renders `{{
        // store_get_or_set(key="owner", default=3) }}`. Each thread writes only its own slot of a
        // vector sized beforehand, which needs no lock.
        firsts[thread] = render(fmt::format(R"({{{{ store_get_or_set(key="owner", default={}) }}}})", thread));
        for (int count = 0; count < kRenders; ++count) {
          (void)render(R"({{ store_incr(key="hits") }}{{ store_decr(key="misses") }})");
        }
      });
    }
  }
  // Eight threads with 500 renders each give 4000 and -4000; a lost update would leave a total
  // nearer to zero.
  EXPECT_EQ(render(R"({{ store_get(key="hits") }} {{ store_get(key="misses") }})"),
            fmt::format("{} -{}", kThreads * kRenders, kThreads * kRenders));
  // Whichever thread stored its number first, all of them must have been given that one.
  EXPECT_EQ(std::set(firsts.begin(), firsts.end()).size(), 1U);
  EXPECT_EQ(render(R"({{ store_get(key="owner") }})"), firsts[0]);
}

TEST(SharedStore, LetsOneOfManySetNxCallersWin) {
  constexpr int kThreads = 8;
  std::atomic<int> winners = 0;
  {
    std::vector<std::jthread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&winners] {
        // Losing calls print `false`, so only the call that stored the value is counted.
        if (render(R"({{ store_set_nx(key="lock", value=1) }})") == "true") ++winners;
      });
    }
  }
  EXPECT_EQ(winners, 1);
}

}  // namespace
}  // namespace tarnwhisk::templates
