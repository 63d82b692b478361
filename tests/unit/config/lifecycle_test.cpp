/*
 * Checks how a state list with transitions, read from YAML, becomes a core::Machine, and which
 * lists are refused. One helper parses the text into a MachineConfig and passes its states and
 * shared transitions to lifecycle_of under a fixed name, which error messages then quote. The
 * first test looks at the order and defaults of the result, the second at the errors and at which
 * of them is reported first.
 */
#include "config/lifecycle.h"

#include <string_view>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// The YAML itself has to be readable; only an error of lifecycle_of is returned to the test.
Result<core::Machine> build(std::string_view yaml) {
  const MachineConfig config = unwrap(record::read_yaml<MachineConfig>(yaml));
  return lifecycle_of("Order.status", config.states, config.on);
}

TEST(Lifecycle, BuildsStatesEdgesAndTimersInTheirOrder) {
  const core::Machine machine = unwrap(build(R"(
states:
  - {name: pending, weight: 3, empty: [shipped_at, paid_at]}
  - name: paid
    on: {ship: shipped, refund: {target: pending, guard: amount > 0}}
    after: {10s: shipped, 2s: nowhere, 500us: paid}
  - {name: shipped, weight: 0}
on: {cancel: gone, abort: {target: pending}}
)"));
  ASSERT_EQ(machine.states.size(), 3);
  EXPECT_EQ(machine.states[0], (core::State{.name = "pending", .weight = 3, .empty = {"shipped_at", "paid_at"}}));
  const core::State& paid = machine.states[1];
  // A state without a weight gets 1, while an explicit 0 further down is kept.
  EXPECT_EQ(paid.weight, 1.0);
  EXPECT_EQ(paid.edges, (std::vector<core::Edge>{{.event = "refund", .target = "pending", .guard = "amount > 0"},
                                                 {.event = "ship", .target = "shipped"}}));
  // Duration texts in byte order, not by length of time; timer targets are not checked.
  EXPECT_EQ(paid.timers, (std::vector<core::Timer>{{.target = "shipped", .delay = {.seconds = 10}},
                                                   {.target = "nowhere", .delay = {.seconds = 2}},
                                                   {.target = "paid", .delay = {.nanos = 500'000}}}));
  EXPECT_EQ(machine.states[2].weight, 0.0);
  // `gone` is no state of this machine: targets of shared edges are not checked, unlike those of
  // an edge inside a state.
  EXPECT_EQ(machine.edges,
            (std::vector<core::Edge>{{.event = "abort", .target = "pending"}, {.event = "cancel", .target = "gone"}}));
  // Two entries of the same name satisfy the minimum of two states.
  EXPECT_EQ(unwrap(build("states: [{name: a}, {name: a}]")).states.size(), 2);
}

TEST(Lifecycle, RefusesFewStatesBadDurationsAndEdgesToNoState) {
  const std::string_view kFew = "`Order.status` is a lifecycle, so it needs at least two states";
  EXPECT_EQ(error_of(build("states: []")), kFew);
  EXPECT_EQ(error_of(build("states: [{name: a}]")), kFew);
  EXPECT_EQ(error_of(build("states: [{name: a, after: {5m: b}}, {name: b}]")),
            "Invalid duration format: 5m. Expected format: '100ms', '1s', '500us'");
  // Both keys are invalid. `100` is reported because its first byte sorts before `x`.
  EXPECT_EQ(error_of(build("states: [{name: a, after: {x: b, 100: b}}, {name: b}]")),
            "Invalid duration format: 100. Expected format: '100ms', '1s', '500us'");
  // State names are compared with their case, so `b` does not stand in for `B`.
  EXPECT_EQ(error_of(build("states: [{name: a, on: {go: B}}, {name: b}]")),
            "`Order.status` moves from `a` to `B` on `go`, and has no state `B`");
  // The durations are read before any edge is checked.
  EXPECT_EQ(error_of(build("states: [{name: a, after: {1h: b}}, {name: b, on: {go: c}}]")),
            "Invalid duration format: 1h. Expected format: '100ms', '1s', '500us'");
}

}  // namespace
}  // namespace tarnwhisk::config
