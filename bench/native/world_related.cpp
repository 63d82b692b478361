// Following relations: the page of one owner's children must cost at most twice as much among 1,000,000 children of
// a type as among 1,000, since it reads only the owner's range of the layout. Finding the records that link to an
// owner (what a delete must refuse or cascade to) reads the same range: among 1,000,000 children it stays within ten
// times the cost among 1,000, the difference being cache misses on the larger census rather than work, where reading
// every child would cost a thousand times as much. A cascading delete costs what it deletes: deleting a user and its
// 100 orders after 150 such deletes costs at most twice what the first ones cost.

#include <memory>

#include "bench/native/measure.h"
#include "core/world/query.h"
#include "core/world/store.h"

using namespace tarnwhisk;
using namespace tarnwhisk::core::world;

namespace {

std::shared_ptr<const EntityGraph> shop() {
  const auto field = [](std::string name, ValueSpec spec) {
    return FieldDef{.spec = std::move(spec), .name = std::move(name), .required = true};
  };
  const ValueSpec integer{Scalar{.kind = {ScalarKind::Integer{}}}};
  EntityType user{
      .fields = {field("id", integer), field("orders", {Box<Relation>(Relation{.target = "Order", .many = true})})},
      .name = "User"};
  EntityType order{
      .fields = {field("id", integer), field("total", integer),
                 field("user", {Box<Relation>(Relation{.target = "User", .carrier = {Carrier::KeyField{"userId"}}})})},
      .name = "Order"};
  for (EntityType* type : {&user, &order}) type->key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  auto graph = std::make_shared<EntityGraph>();
  graph->insert(std::move(user));
  graph->insert(std::move(order));
  return graph;
}

struct Costs {
  double related;
  double dependents;
};

// Ten orders a user on average.
Costs measure(std::uint64_t orders) {
  const EntityStore store(shop(), {.counts = {{"User", orders / 10}, {"Order", orders}}, .seed = 42});
  const Census& users = *store.census("User");
  const auto user = [&](std::size_t index) { return users.keys[(index * 7919) % users.keys.size()]; };
  // The layout is built once, on first use.
  bench::keep(store.related("User", user(0), "orders", {}));
  constexpr std::size_t kReads = 5'000;
  const double related = 1 / bench::rate(kReads, [&](std::size_t index) {
                           bench::keep(store.related("User", user(index), "orders", {.page = {Page::Offset{0, 20}}}));
                         });
  const double dependents =
      1 / bench::rate(kReads, [&](std::size_t index) { bench::keep(store.dependents_of("User", user(index))); });
  return {related, dependents};
}

// The time of deleting users 150 to 199, each with its 100 orders, against users 0 to 49.
double cascade_ratio() {
  EntityStore store(shop(), {.counts = {{"User", 200}, {"Order", 20'000}}, .seed = 42, .cascade = true});
  const std::vector<EntityKey> users = store.census("User")->keys;
  // Each delete is made once, so the run is timed once.
  const auto timed = [&](std::size_t first) {
    return bench::best_seconds(
        [&] {
          for (std::size_t index = first; index < first + 50; ++index) {
            bench::keep(store.apply("User", {Mutation::Delete{users[index]}}));
          }
        },
        1);
  };
  const double early = timed(0);
  for (std::size_t index = 50; index < 150; ++index) bench::keep(store.apply("User", {Mutation::Delete{users[index]}}));
  return timed(150) / early;
}

}  // namespace

int main() {
  const Costs small = measure(1'000);
  const Costs large = measure(1'000'000);
  bench::report("world related page of one owner: 1000000 children of a type against 1000, time per page",
                large.related / small.related, bench::Bound::AtMost, 2.0);
  bench::report("world dependents of one owner: 1000000 children of a type against 1000, time per owner",
                large.dependents / small.dependents, bench::Bound::AtMost, 10.0);
  bench::report(
      "world cascading delete of a user and its 100 orders: after 150 such deletes against the first, time "
      "per delete",
      cascade_ratio(), bench::Bound::AtMost, 2.0);
}
