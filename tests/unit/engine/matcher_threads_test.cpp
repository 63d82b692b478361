// Matching on many threads while the registry changes. Meant to run under ThreadSanitizer as well.

#include <atomic>
#include <barrier>
#include <thread>
#include <tuple>

#include "engine/mock_matcher.h"
#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using testing::mock;

constexpr int kThreads = 6;

// The main thread stores one once mock per round and meets the workers at the barrier twice: first
// to let them all search at the same moment, then to learn that they are done.
TEST(MatcherThreads, OnceMocksAnswerExactlyOnceUnderChanges) {
  MockRegistry registry;
  MockMatcher matcher(registry);
  // With priority 0 it answers only after the round's once mock, at 500, is used up, so a search
  // for /o always finds something.
  registry.add_mock(mock("fallback", {"/o"}, 0));
  for (int index = 0; index < 50; ++index) registry.add_mock(mock(fmt::format("r{}", index), {"/r/:id"}));

  constexpr int kRounds = 60;
  std::atomic<int> once_answers[kRounds] = {};
  std::atomic<bool> stop{false};
  // Six workers and the main thread make seven; with any other number a round would not line up.
  std::barrier round_start(kThreads + 1);

  // Churn: other mocks come, go and change state the whole time.
  std::jthread churn([&] {
    for (int step = 0; !stop.load(); ++step) {
      const std::string id = fmt::format("c{}", step % 7);
      switch (step % 4) {
        case 0: registry.add_mock(mock(id, {"/c/:id"}, 100 + step % 3)); break;
        // The mock may be gone at the time: either answer will do.
        case 1: std::ignore = registry.disable_mock(id); break;
        case 2: std::ignore = registry.enable_mock(id); break;
        default: registry.remove_mock(id); break;
      }
      matcher.clear_cache();
    }
  });

  std::vector<std::jthread> workers;
  for (int thread = 0; thread < kThreads; ++thread) {
    workers.emplace_back([&, thread] {
      const types::Method get = types::Method::get();
      const types::HeaderMap headers;
      for (int round = 0; round < kRounds; ++round) {
        round_start.arrive_and_wait();
        for (int attempt = 0; attempt < 20; ++attempt) {
          const auto match = matcher.find_match_excluding({get, "/o", std::nullopt, headers, std::nullopt});
          ASSERT_TRUE(match);
          if (match->mock->id == fmt::format("once{}", round)) once_answers[round].fetch_add(1);
          // Each thread has its own range of paths, such as /r/2000 to /r/2019 for thread 2.
          const std::string path = fmt::format("/r/{}", thread * 1000 + attempt);
          ASSERT_TRUE(matcher.find_match_excluding({get, path, std::nullopt, headers, std::nullopt}));
        }
        round_start.arrive_and_wait();
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    auto once = mock(fmt::format("once{}", round), {"/o"}, 500);
    once.once = true;
    // Stored before the first meeting and removed after the second, so the mock is there for the
    // whole of the round's searches.
    registry.add_mock(std::move(once));
    round_start.arrive_and_wait();
    round_start.arrive_and_wait();
    registry.remove_mock(fmt::format("once{}", round));
  }
  // The churn loop ends only on this flag, and its thread is joined when the test returns.
  stop = true;
  // Destroying the threads joins them, so the totals below are final.
  workers.clear();
  for (int round = 0; round < kRounds; ++round) EXPECT_EQ(once_answers[round].load(), 1) << round;
  // Each round makes 6 * 20 = 120 searches for /o, one of which goes to the once mock: 119 * 60 =
  // 7140 are left.
  EXPECT_EQ(registry.match_count("fallback"), std::uint64_t{kRounds} * (20 * kThreads - 1));
}

}  // namespace
}  // namespace tarnwhisk::engine
