/*
 * Drives declared state machines through reads, fired events and raw store records, on millisecond
 * times that the caller passes or a settable clock returns. Reading an instance first replays the
 * timers that have come due, and may write its state and the moment it entered it to the shared
 * store, under the machine name, a # and the key. Later expectations in a test therefore depend on
 * the reads before them. Firing an event starts from the state this replay leaves. The fixture
 * gives each of its tests a fresh store with the order machine declared.
 */
#include "core/machines.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "json/writer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core {
namespace {

// Times passed to the machines and moments in records are milliseconds, so a delay of seconds(300)
// is 300 * kSecond on the timeline.
constexpr std::uint64_t kSecond = 1000;

Delay seconds(std::uint64_t count) { return {.seconds = count}; }

// The arguments take timers before edges, while the designated initializer has to follow the order
// in which State declares its members.
State state(std::string name, std::vector<Timer> timers = {}, std::vector<Edge> edges = {}) {
  return {.name = std::move(name), .edges = std::move(edges), .timers = std::move(timers)};
}

// pending --300s--> shipped --3600s--> delivered; "cancel" leads anywhere to cancelled, "pay" only out of pending.
Machine order_machine() {
  // New instances start in the first state listed, so pending must stay first. Its own cancel edge
  // to kept wins over the machine-wide one to cancelled. Pay and pay differ in case alone, which
  // shows that event names match exactly.
  return {.states = {state("pending", {{.target = "shipped", .delay = seconds(300)}},
                           {{.event = "pay", .target = "paid"}, {.event = "cancel", .target = "kept"}}),
                     state("shipped", {{.target = "delivered", .delay = seconds(3600)}}), state("delivered"),
                     state("paid"), state("cancelled"), state("kept")},
          .edges = {{.event = "cancel", .target = "cancelled"}, {.event = "Pay", .target = "paid"}}};
}

// Atomic because the thread test reads it from eight threads at once through fake_clock.
std::atomic<std::uint64_t> clock_now = 0;
std::uint64_t fake_clock() { return clock_now.load(); }

// Members are built in declaration order, so store must stay above machines, which is constructed
// from it. The clock is a global that outlives a test, hence the reset in the constructor.
class MachineSet : public testing::Test {
 protected:
  MachineSet() : store(std::make_shared<PersistenceStore>()), machines(store) {
    machines.declare("order", order_machine());
    clock_now = 1'000'000;
  }

  // An undeclared machine gives no state and value() then throws, so tests of that case call
  // state_at directly.
  std::string at(std::string_view key, std::uint64_t now) { return machines.state_at("order", key, now).value(); }
  // Goes straight to the store and so replays no timers. An absent record and a stored null both
  // come back as null.
  json::Value record(std::string_view key) { return store->get(std::string("order#").append(key)).value_or(nullptr); }

  std::shared_ptr<PersistenceStore> store;
  Machines machines;
};

TEST(Machine, FindsEdgesOfTheStateBeforeThoseOfTheMachine) {
  const Machine machine = order_machine();
  EXPECT_EQ(machine.edge("pending", "cancel")->target, "kept");
  EXPECT_EQ(machine.edge("shipped", "cancel")->target, "cancelled");
  EXPECT_EQ(machine.edge("pending", "pay")->target, "paid");
  EXPECT_EQ(machine.edge("shipped", "pay"), nullptr);
  EXPECT_EQ(machine.edge("pending", "PAY"), nullptr);
  // A machine-wide edge leads out of declared states only.
  EXPECT_EQ(machine.edge("nowhere", "cancel"), nullptr);
}

TEST(Machine, CountsDelaysInWholeMilliseconds) {
  // Nanoseconds are cut, not rounded: 999,999 add nothing to 2000, and 1,500,000 add one.
  EXPECT_EQ((Delay{.seconds = 2, .nanos = 999'999}).whole_milliseconds(), 2000);
  EXPECT_EQ((Delay{.seconds = 2, .nanos = 1'500'000}).whole_milliseconds(), 2001);
  // The seconds alone still fit, as 18446744073709551000 ms, but the extra 999 ms pass the
  // maximum, so the sum stops there. In the next case the multiplication by 1000 already
  // overflows.
  EXPECT_EQ((Delay{.seconds = UINT64_MAX / 1000, .nanos = 999'000'000}).whole_milliseconds(), UINT64_MAX);
  EXPECT_EQ((Delay{.seconds = UINT64_MAX / 1000 + 1}).whole_milliseconds(), UINT64_MAX);
}

TEST_F(MachineSet, ReplaysTimersFromTheMomentsTheyCameDue) {
  const std::uint64_t created = 1'000'000;
  EXPECT_EQ(at("1", created), "pending");
  EXPECT_EQ(record("1"), (R"({"state": "pending", "since": 1000000})"_json));
  // One millisecond short of the delay keeps the state; elapsed time equal to the delay moves it.
  EXPECT_EQ(at("1", created + 300 * kSecond - 1), "pending");
  EXPECT_EQ(at("1", created + 300 * kSecond), "shipped");
  // The recorded moment is when the timer came due, 1000000 + 300000, not when the read happened.
  // The next timer counts from it, so late reads add no drift.
  EXPECT_EQ(record("1"), (R"({"state": "shipped", "since": 1300000})"_json));
  // However long it was left, a read sees the whole timeline.
  EXPECT_EQ(at("2", created), "pending");
  // Delivery is due 300 + 3600 = 3900 seconds after creation, so one second earlier is still
  // shipped.
  EXPECT_EQ(at("2", created + 3899 * kSecond), "shipped");
  EXPECT_EQ(at("3", created), "pending");
  EXPECT_EQ(at("3", created + 100'000 * kSecond), "delivered");
  // One read took both moves: 1000000 + 300000 + 3600000 = 4900000.
  EXPECT_EQ(record("3"), (R"({"state": "delivered", "since": 4900000})"_json));
  // A clock set back fires nothing.
  EXPECT_EQ(at("4", created), "pending");
  EXPECT_EQ(at("4", 0), "pending");
}

TEST_F(MachineSet, ReadsWhatForeignRecordsHold) {
  struct Case {
    json::Value stored;
    std::string_view expected;
    json::Value after;
  };
  // Every case is read at 1000000. The record is rewritten when a timer moves the instance or when
  // no usable moment was stored, which then becomes the time of the read; otherwise it stays as
  // found, even with an unknown state in it.
  const Case cases[] = {
      // An unknown state starts over at the first one, and its timers count from the stored moment.
      {R"({"state": "gone", "since": 5})"_json, "shipped", R"({"state": "shipped", "since": 300005})"_json},
      {R"({"state": "gone", "since": 999999})"_json, "pending", R"({"state": "gone", "since": 999999})"_json},
      {json::Value("shipped"), "shipped", R"({"state": "shipped", "since": 1000000})"_json},
      {R"({"state": "shipped", "since": 5.0})"_json, "shipped", R"({"state": "shipped", "since": 1000000})"_json},
      {R"({"state": "shipped", "since": -1})"_json, "shipped", R"({"state": "shipped", "since": 1000000})"_json},
      {R"({"state": 7, "since": 999990})"_json, "pending", R"({"state": 7, "since": 999990})"_json},
      {R"([1, 2])"_json, "pending", R"({"state": "pending", "since": 1000000})"_json},
      {json::Value(nullptr), "pending", R"({"state": "pending", "since": 1000000})"_json},
  };
  for (const Case& example : cases) {
    SCOPED_TRACE(json::to_string(example.stored));
    store->set_with_ttl("order#k", example.stored, std::nullopt);
    // This read has to come before the record check, since it is what rewrites the record.
    EXPECT_EQ(at("k", 1'000'000), example.expected);
    EXPECT_EQ(record("k"), example.after);
  }
}

TEST_F(MachineSet, TakesTheShortestDueTimerAndStopsAfterThirtyTwoMoves) {
  // The two 60-second timers beat the 300-second one, and of these two the first listed wins, so
  // tie is never reached.
  machines.declare("race", {.states = {state("start", {{.target = "long", .delay = seconds(300)},
                                                       {.target = "short", .delay = seconds(60)},
                                                       {.target = "tie", .delay = {.seconds = 60, .nanos = 0}}}),
                                       state("short", {{.target = "next", .delay = seconds(400)}}), state("long"),
                                       state("tie"), state("next")}});
  EXPECT_EQ(machines.state_at("race", "", 0), "start");
  EXPECT_EQ(machines.state_at("race", "", 400 * kSecond), "short");
  EXPECT_EQ(store->get("race#"), (R"({"state": "short", "since": 60000})"_json));
  // Short was entered at 60 seconds and waits 400, so its timer is due at exactly 460.
  EXPECT_EQ(machines.state_at("race", "", 460 * kSecond), "next");

  // Half a millisecond counts as zero whole milliseconds, so both timers are due at once, forever.
  // The limit of 32 moves ends the replay, and an even number of moves lands back on a.
  machines.declare("loop", {.states = {state("a", {{.target = "b", .delay = {.nanos = 500'000}}}),
                                       state("b", {{.target = "a", .delay = {}}})}});
  EXPECT_EQ(machines.state_at("loop", "", 7), "a");
  EXPECT_EQ(store->get("loop#"), (R"({"state": "a", "since": 7})"_json));
  // The 33rd due move waits for the next read.
  Machine chain;
  for (int step = 0; step <= 40; ++step) {
    chain.states.push_back(state(std::to_string(step), {{.target = std::to_string(step + 1), .delay = seconds(1)}}));
  }
  machines.declare("chain", chain);
  EXPECT_EQ(machines.state_at("chain", "", 0), "0");
  EXPECT_EQ(machines.state_at("chain", "", 100 * kSecond), "32");
  EXPECT_EQ(machines.state_at("chain", "", 100 * kSecond), "41");
  // A timer to a name no state has ends the replay there, and the next read starts over.
  EXPECT_EQ(store->get("chain#"), (R"({"state": "41", "since": 41000})"_json));
  // The restart keeps the stored moment of 41 seconds, which leaves 59 one-second moves due, and
  // the limit again stops at 32.
  EXPECT_EQ(machines.state_at("chain", "", 100 * kSecond), "32");
}

TEST_F(MachineSet, FiresFromTheStateAfterItsTimersAndRecordsTheSecondReading) {
  const auto fire = [&](std::string_view key, std::string_view event) {
    const auto fired = machines.fire("order", key, event, &fake_clock).value();
    return std::string(fired.moved ? "moved to " : "stuck in ").append(fired.state);
  };
  EXPECT_EQ(fire("1", "pay"), "moved to paid");
  EXPECT_EQ(record("1"), (R"({"state": "paid", "since": 1000000})"_json));
  EXPECT_EQ(fire("1", "pay"), "stuck in paid");
  // Taking an edge back into the same state counts as a move.
  EXPECT_EQ(fire("1", "Pay"), "moved to paid");

  EXPECT_EQ(at("2", 0), "pending");
  clock_now = 400 * kSecond;
  // The timer due at 300 seconds runs before the event, so pay finds shipped, which has no such
  // edge. The record shows that the timer's move is kept although the event was refused.
  EXPECT_EQ(fire("2", "pay"), "stuck in shipped");
  EXPECT_EQ(record("2"), (R"({"state": "shipped", "since": 300000})"_json));
  EXPECT_EQ(fire("2", "cancel"), "moved to cancelled");
  EXPECT_EQ(machines.can("order", "3", "pay", 0), true);
  EXPECT_EQ(machines.can("order", "3", "ship", 0), false);
  // Asking whether an event is possible already created the instance, at the time passed in.
  EXPECT_EQ(record("3"), (R"({"state": "pending", "since": 0})"_json));
}

TEST_F(MachineSet, KeepsInstancesAcrossDeclarationsUntilCleared) {
  EXPECT_EQ(machines.state_at("door", "", 0), std::nullopt);
  EXPECT_EQ(machines.fire("door", "", "open", &fake_clock), std::nullopt);
  EXPECT_EQ(machines.can("door", "", "open", 0), std::nullopt);
  machines.declare("door", {.states = {state("shut"), state("open")}});
  // Writes a record without any event, so open can be followed through the declarations below.
  machines.remember("door", "", "open", 5);
  std::vector<std::string> names = machines.declared_names();
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"door", "order"}));

  machines.forget_declarations();
  EXPECT_TRUE(machines.declared_names().empty());
  EXPECT_EQ(machines.get("door"), nullptr);
  machines.declare("door", {.states = {state("ajar"), state("open")}});
  // Forgetting declarations leaves the records, so the instance is still open and not in the new
  // first state.
  EXPECT_EQ(machines.state_at("door", "", 10), "open");
  machines.declare("door", {.states = {state("ajar"), state("shut")}});
  // Open is no longer declared, so the read falls back to the first state. No timer is due, and
  // the record keeps the old name.
  EXPECT_EQ(machines.state_at("door", "", 10), "ajar");
  EXPECT_EQ(store->get("door#"), (R"({"state": "open", "since": 5})"_json));

  machines.clear_instances();
  EXPECT_EQ(machines.state_at("door", "", 10), "ajar");
  EXPECT_EQ(store->get("door#"), (R"({"state": "ajar", "since": 10})"_json));
  machines.declare("empty", {});
  EXPECT_EQ(machines.state_at("empty", "", 10), std::nullopt);
}

TEST_F(MachineSet, TakesAnEdgeOnceWhenFiredFromManyThreads) {
  constexpr int kThreads = 8;
  std::atomic<int> moved = 0;
  std::vector<std::thread> threads;
  for (int thread = 0; thread < kThreads; ++thread) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        // All threads fire on the same 200 keys. The first to reach a key moves it from pending to
        // paid, where pay has no edge, so the moves add up to 200 only if reading the state and
        // writing the new one are a single step.
        const auto fired = machines.fire("order", std::to_string(round), "pay", &fake_clock);
        if (fired && fired->moved) ++moved;
        (void)machines.state_at("order", std::to_string(round), 0);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(moved, 200);
}

}  // namespace
}  // namespace tarnwhisk::core
