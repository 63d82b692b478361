// Request matching: the cost of many parameterised mocks against few, the rate on four threads against one, and
// the time to add mocks one by one.

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "bench/native/measure.h"
#include "config/url_pattern_language.h"
#include "engine/mock_matcher.h"

namespace tarnwhisk {
namespace {

types::MockDefinition resource_mock(std::size_t index) {
  types::MockDefinition mock;
  mock.id = fmt::format("resource{}", index);
  mock.matcher.methods.push_back(types::Method::get());
  mock.matcher.url_patterns.push_back(*config::parse_url_pattern(fmt::format("/resource{}/:id", index)));
  mock.response = types::ResponseGenerator::create(200, {types::BodySource::Bytes{types::make_bytes("{}")}});
  return mock;
}

engine::MockRegistry registry_of(std::size_t count) {
  engine::MockRegistry registry;
  for (std::size_t index = 0; index < count; ++index) registry.add_mock(resource_mock(index));
  return registry;
}

// Matches `/resource{mock}/{id}` with a new id each call, so that no answer is remembered.
struct Requests {
  engine::MockMatcher matcher;
  std::size_t mocks;
  // Over every mock, each of four threads with mocks of its own, as when clients use different endpoints; else
  // always the last mock.
  bool spread;

  void match(std::size_t thread, std::size_t call) const {
    static const types::HeaderMap headers;
    static const types::Method get = types::Method::get();
    const std::size_t mock = spread ? (call * 4 + thread % 4) % mocks : mocks - 1;
    char path[64];
    const auto end = fmt::format_to_n(path, sizeof path, "/resource{}/{}-{}", mock, thread, call).out;
    const auto found =
        matcher.find_match_excluding({get, std::string_view(path, end), std::nullopt, headers, std::nullopt});
    if (!found) std::abort();
    bench::keep(found);
  }
};

double single_rate(const Requests& requests, std::size_t calls) {
  return bench::rate(calls, [&](std::size_t call) { requests.match(0, call); });
}

double threaded_rate(const Requests& requests, std::size_t calls, std::size_t threads) {
  std::atomic<std::size_t> next_thread{0};
  return bench::rate(
      calls,
      [&](std::size_t call) {
        thread_local const std::size_t thread = next_thread.fetch_add(1);
        requests.match(thread, call);
      },
      threads);
}

// The best seconds to add `small` and `large` mocks to a new registry, measured in alternating rounds, so that a
// busy moment of a shared machine falls on both sizes alike.
std::pair<double, double> seconds_to_add(std::size_t small, std::size_t large) {
  std::vector<types::MockDefinition> mocks;
  mocks.reserve(large);
  for (std::size_t index = 0; index < large; ++index) mocks.push_back(resource_mock(index));
  const auto add = [&](std::size_t count) {
    return bench::best_seconds(
        [&] {
          engine::MockRegistry registry;
          for (std::size_t index = 0; index < count; ++index) registry.add_mock(mocks[index]);
          bench::keep(registry);
        },
        1);
  };
  constexpr int kRounds = 7;
  std::pair<double, double> best{add(small), add(large)};
  for (int round = 1; round < kRounds; ++round) {
    best.first = std::min(best.first, add(small));
    best.second = std::min(best.second, add(large));
  }
  return best;
}

}  // namespace
}  // namespace tarnwhisk

int main() {
  using namespace tarnwhisk;
  constexpr std::size_t kCalls = 200000;

  const Requests few{engine::MockMatcher(registry_of(10)), 10, false};
  const Requests many{engine::MockMatcher(registry_of(1000)), 1000, false};
  bench::report("matching: last of 1000 mocks against last of 10, cost",
                single_rate(few, kCalls) / single_rate(many, kCalls), bench::Bound::AtMost, 3);

  const Requests spread{engine::MockMatcher(registry_of(1000)), 1000, true};
  bench::report("matching: 4 threads against 1, rate", threaded_rate(spread, kCalls, 4) / single_rate(spread, kCalls),
                bench::Bound::AtLeast, 3);

  // Beyond the first few thousand mocks the store no longer fits in cache, so the two sizes compared are both past
  // that; linear time gives 1, quadratic 2.
  const auto [small, large] = seconds_to_add(5000, 10000);
  bench::report("matching: adding 10000 mocks against 5000, time per mock", (large / 10000) / (small / 5000),
                bench::Bound::AtMost, 1.5);
}
