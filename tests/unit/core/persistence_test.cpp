/*
 * Checks the key-value store on a hand-moved clock: exact keys, lifetimes, conditional writes,
 * read-modify-write updates and integer counters, then the same operations from several threads.
 * An entry is live while the time since its write is at most its lifetime; after that every
 * operation tested here treats it as absent. Each test moves the clock forward in small steps
 * around that limit, so the order of its lines matters. The thread tests use stores on the default
 * clock and write without lifetimes.
 */
#include "core/persistence.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core {
namespace {

using Clock = PersistenceStore::Clock;
using namespace std::chrono_literals;

// A clock that moves only when a test moves it.
std::atomic<Clock::rep> fake_ticks = 0;
// A plain function, since the store is given a pointer to it; the time therefore has to live in a
// global.
Clock::time_point fake_now() { return Clock::time_point(Clock::duration(fake_ticks.load())); }
// Durations convert implicitly to integer ticks only without loss, so a step too fine for the
// clock would not compile.
void advance(Clock::duration by) { fake_ticks += by.count(); }

constexpr auto kNoLifetime = std::nullopt;

// The tick count is shared by all tests, so the constructor sets it again before each one.
class Store : public testing::Test {
 protected:
  Store() : store(&fake_now) { fake_ticks = (1h).count(); }

  PersistenceStore store;
};

TEST_F(Store, KeepsValuesUnderExactKeys) {
  EXPECT_EQ(store.get("hits"), std::nullopt);
  EXPECT_FALSE(store.has("hits"));
  store.set_with_ttl("hits", R"({"b": 1, "a": [true, null]})"_json, kNoLifetime);
  // Differs from hits in case alone and must neither replace it nor be found under it.
  store.set_with_ttl("Hits", "other", kNoLifetime);
  store.set_with_ttl("", nullptr, kNoLifetime);
  EXPECT_EQ(store.get("hits"), R"({"b": 1, "a": [true, null]})"_json);
  // Members keep the order they were written in: b comes first, though a sorts before it.
  EXPECT_EQ(json::Value(store.get("hits")->as_object().begin()->key()), "b");
  EXPECT_EQ(store.get("Hits"), json::Value("other"));
  // A stored null is present.
  EXPECT_EQ(store.get(""), json::Value(nullptr));
  EXPECT_TRUE(store.has(""));

  std::vector<std::string> keys = store.keys();
  // Sorted so that the check does not depend on the order in which the store lists its keys.
  std::ranges::sort(keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Hits", "hits"}));

  store.remove("Hits");
  // Removing a key that is absent does nothing.
  store.remove("never set");
  EXPECT_FALSE(store.has("Hits"));
  EXPECT_TRUE(store.has("hits"));
  store.clear();
  EXPECT_TRUE(store.keys().empty());
  EXPECT_FALSE(store.has("hits"));
}

TEST_F(Store, ExpiresEntriesOnceTheirLifetimeIsOver) {
  store.set_with_ttl("zero", 1, Lifetime(0));
  store.set_with_ttl("minute", 2, Lifetime(60));
  store.set_with_ttl("forever", 3, kNoLifetime);
  // Elapsed equal to the lifetime is still live, with nothing left of it.
  EXPECT_TRUE(store.has("zero"));
  // No remaining lifetime can mean three things: the key is absent, it is permanent, or its
  // lifetime is used up to the tick while it is still live. Only has or get tells them apart.
  EXPECT_EQ(store.remaining_ttl("zero"), std::nullopt);
  EXPECT_EQ(store.remaining_ttl("minute"), Lifetime(60));
  EXPECT_EQ(store.remaining_ttl("forever"), std::nullopt);
  EXPECT_EQ(store.remaining_ttl("absent"), std::nullopt);

  advance(1ns);
  // Remaining time is rounded down to whole seconds: 59.999999999 reads as 59.
  EXPECT_EQ(store.remaining_ttl("minute"), Lifetime(59));
  std::vector<std::string> keys = store.keys();
  std::ranges::sort(keys);
  // The run-out entry is left out of the list although nothing has read or removed it since.
  EXPECT_EQ(keys, (std::vector<std::string>{"forever", "minute"}));
  EXPECT_EQ(store.get("zero"), std::nullopt);

  advance(59s);
  // After 59 seconds and a nanosecond less than one second is left, which reads as a lifetime of
  // 0, not as none.
  EXPECT_EQ(store.remaining_ttl("minute"), Lifetime(0));
  advance(1s - 1ns);
  // Exactly 60 seconds have passed: nothing remains, yet the value can still be read until the
  // next tick.
  EXPECT_EQ(store.remaining_ttl("minute"), std::nullopt);
  EXPECT_EQ(store.get("minute"), json::Value(2));
  advance(1ns);
  EXPECT_EQ(store.remaining_ttl("minute"), std::nullopt);
  EXPECT_FALSE(store.has("minute"));
  EXPECT_EQ(store.get("forever"), json::Value(3));

  // Writing again without a lifetime makes a key permanent.
  store.set_with_ttl("minute", 4, Lifetime(60));
  store.set_with_ttl("minute", 5, kNoLifetime);
  advance(24h);
  EXPECT_EQ(store.get("minute"), json::Value(5));
  EXPECT_EQ(store.remaining_ttl("minute"), std::nullopt);
}

TEST_F(Store, CountsLifetimesBeyondWhatTheClockCan) {
  constexpr std::uint64_t kLongest = UINT64_MAX;
  // In nanoseconds a signed 64-bit count ends near 9.22 billion seconds. The first lifetime is far
  // beyond that and the second just within it, so both must be compared without overflow.
  store.set_with_ttl("long", true, Lifetime(kLongest));
  store.set_with_ttl("countable", true, Lifetime(9'000'000'000));
  advance(1ns);
  EXPECT_EQ(store.remaining_ttl("long"), Lifetime(kLongest - 1));
  advance(200 * 365 * 24h);
  EXPECT_TRUE(store.has("long"));
  EXPECT_TRUE(store.has("countable"));
  // The 200 years are 6307200000 seconds, and the single nanosecond before them costs one more by
  // rounding down. The second entry is left with 9000000000 - 6307200000 - 1 = 2692799999.
  EXPECT_EQ(store.remaining_ttl("long"), Lifetime(kLongest - 200ULL * 365 * 24 * 3600 - 1));
  EXPECT_EQ(store.remaining_ttl("countable"), Lifetime(9'000'000'000 - 200ULL * 365 * 24 * 3600 - 1));
}

TEST_F(Store, StoresOnlyOverAbsentOrExpiredEntries) {
  EXPECT_TRUE(store.set_nx_with_ttl("lock", "first", Lifetime(10)));
  advance(3s);
  // A live entry keeps its value, write time and lifetime.
  EXPECT_FALSE(store.set_nx_with_ttl("lock", "second", kNoLifetime));
  EXPECT_EQ(store.get("lock"), json::Value("first"));
  EXPECT_EQ(store.remaining_ttl("lock"), Lifetime(7));
  // Together with the 3 seconds above this is one nanosecond past the lifetime of 10.
  advance(7s + 1ns);
  EXPECT_TRUE(store.set_nx_with_ttl("lock", "third", kNoLifetime));
  EXPECT_EQ(store.get("lock"), json::Value("third"));

  // No result means that the given value was stored; a result is the live value found, and then
  // nothing is written, neither value nor lifetime.
  EXPECT_EQ(store.get_or_set("page", 1, Lifetime(5)), std::nullopt);
  EXPECT_EQ(store.get_or_set("page", 2, kNoLifetime), json::Value(1));
  EXPECT_EQ(store.remaining_ttl("page"), Lifetime(5));
  advance(5s + 1ns);
  EXPECT_EQ(store.get_or_set("page", R"({"n": 3})"_json, kNoLifetime), std::nullopt);
  EXPECT_EQ(store.get("page"), R"({"n": 3})"_json);
}

TEST_F(Store, UpdatesFromWhatIsLiveAndStoresWithoutLifetime) {
  // Runs one update and returns what the callback saw. The live value is copied inside the
  // callback, so the pointer is not used after the call, and the text absent stands for a null
  // pointer.
  const auto seen_by_update = [&](std::string_view key, std::optional<json::Value> next) {
    json::Value seen = "absent";
    store.update(key, [&](const json::Value* live) {
      if (live) seen = *live;
      return next;
    });
    return seen;
  };
  // Returning no value from the callback writes nothing, so the key stays absent.
  EXPECT_EQ(seen_by_update("k", std::nullopt), json::Value("absent"));
  EXPECT_FALSE(store.has("k"));
  EXPECT_EQ(seen_by_update("k", json::Value(1)), json::Value("absent"));
  EXPECT_EQ(seen_by_update("k", std::nullopt), json::Value(1));
  EXPECT_EQ(store.get("k"), json::Value(1));

  store.set_with_ttl("brief", "old", Lifetime(5));
  // The update sees the old value but drops its lifetime of 5 seconds, which is why the new one is
  // still there an hour later.
  EXPECT_EQ(seen_by_update("brief", json::Value(2)), json::Value("old"));
  advance(1h);
  EXPECT_EQ(store.get("brief"), json::Value(2));
  store.set_with_ttl("brief", "old", Lifetime(5));
  advance(6s);
  EXPECT_EQ(seen_by_update("brief", std::nullopt), json::Value("absent"));
}

TEST_F(Store, IncrementsSigned64BitIntegersAndRestartsOthers) {
  struct Case {
    const char* stored;
    std::int64_t step;
    std::int64_t result;
  };
  // Integers within the signed 64-bit range are stepped and wrap around at its ends. Anything else
  // counts as 0 before the step, including 9223372036854775808, which is one too large, the float
  // 3.0 and digits in a string.
  const std::vector<Case> cases{
      {"41", 1, 42},
      {"-1", 1, 0},
      {"9223372036854775807", 1, INT64_MIN},
      {"-9223372036854775808", -1, INT64_MAX},
      {"18446744073709551615", 1, 1},
      {"9223372036854775808", -1, -1},
      {"2.5", 1, 1},
      {"3.0", -1, -1},
      {"\"41\"", 1, 1},
      {"true", 1, 1},
      {"null", 1, 1},
      {"[1]", 1, 1},
      {"{\"a\": 1}", -1, -1},
  };
  for (const Case& c : cases) {
    store.set_with_ttl("n", unwrap(json::parse(c.stored)), kNoLifetime);
    EXPECT_EQ(store.increment_by("n", c.step), c.result) << c.stored;
    EXPECT_EQ(store.get("n"), json::Value(c.result)) << c.stored;
  }
  EXPECT_EQ(store.increment_by("new", 1), 1);
  EXPECT_EQ(store.increment_by("new", 1), 2);
  EXPECT_EQ(store.increment_by("down", -1), -1);
}

TEST_F(Store, IncrementKeepsALiveLifetimeAndForgetsARunOutEntry) {
  store.set_with_ttl("counter", 5, Lifetime(5));
  advance(3s);
  // Three of the five seconds are gone, but the entry is live, so 5 becomes 6.
  EXPECT_EQ(store.increment_by("counter", 1), 6);
  // The countdown starts again from the increment.
  EXPECT_EQ(store.remaining_ttl("counter"), Lifetime(5));
  advance(5s);
  EXPECT_TRUE(store.has("counter"));

  // Run out and untouched since, the entry counts as absent: the count starts over, for good.
  advance(1ns);
  EXPECT_EQ(store.keys(), std::vector<std::string>{});
  EXPECT_EQ(store.increment_by("counter", 1), 1);
  EXPECT_EQ(store.remaining_ttl("counter"), std::nullopt);
  advance(24h);
  // The count of 1 outlived a day without a lifetime, so one step down gives 0; had it been lost,
  // the result would be -1.
  EXPECT_EQ(store.increment_by("counter", -1), 0);
}

TEST(StoreThreads, StayExactUnderConcurrentWriters) {
  PersistenceStore store;
  constexpr int kThreads = 8;
  constexpr int kSteps = 5000;
  std::atomic<int> stored = 0;
  // Sized before the threads start, so each writes only its own slot and no lock is needed.
  std::vector<std::optional<json::Value>> seen(kThreads);
  {
    // The jthread destructors join at the end of this block, so the checks below run after the
    // last write.
    std::vector<std::jthread> threads;
    threads.reserve(kThreads);
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&, thread] {
        if (store.set_nx_with_ttl("once", thread, kNoLifetime)) ++stored;
        const auto found = store.get_or_set("shared", thread, kNoLifetime);
        // The thread whose value was stored gets no result and notes its own number; the others
        // note what they found. All eight must agree.
        seen[thread] = found ? *found : json::Value(thread);
        const std::string own = "own" + std::to_string(thread);
        for (int step = 0; step < kSteps; ++step) {
          store.increment_by("total", 1);
          // Half of the 5000 steps add 2 and half take 1 away: 5000 - 2500 = 2500, which is kSteps
          // / 2.
          store.increment_by(own, step % 2 == 0 ? 2 : -1);
          store.increment_by("down", -1);
        }
      });
    }
  }
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(std::ranges::count(seen, store.get("shared")), kThreads);
  EXPECT_EQ(store.get("total"), json::Value(kThreads * kSteps));
  EXPECT_EQ(store.get("down"), json::Value(-kThreads * kSteps));
  for (int thread = 0; thread < kThreads; ++thread) {
    EXPECT_EQ(store.get("own" + std::to_string(thread)), json::Value(kSteps / 2));
  }
}

TEST(StoreThreads, ShareOneGlobalStore) {
  std::vector<const PersistenceStore*> seen(4);
  {
    std::vector<std::jthread> threads;
    threads.reserve(seen.size());
    for (std::size_t thread = 0; thread < seen.size(); ++thread) {
      // The threads may all ask for the global store at the same moment, and each has to get the
      // same one.
      threads.emplace_back([&, thread] { seen[thread] = global_persistence_store().get(); });
    }
  }
  EXPECT_EQ(std::ranges::count(seen, global_persistence_store().get()), 4);
  // Another store is apart from it.
  global_persistence_store()->set_with_ttl("k", 1, kNoLifetime);
  PersistenceStore other;
  other.set_with_ttl("k", 2, kNoLifetime);
  other.clear();
  EXPECT_EQ(global_persistence_store()->get("k"), json::Value(1));
}

}  // namespace
}  // namespace tarnwhisk::core
