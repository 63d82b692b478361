// Reading world records: a record and a plain page must cost at most twice as much among 1,000,000 records of a
// type as among 1,000, since neither touches more than the records it returns; and a plain page among 1,000,000
// records after 1,000 writes at most twice as much as before them, since it reads the writes but not the type.

#include <memory>

#include "bench/native/measure.h"
#include "bench/native/users.h"
#include "core/world/query.h"
#include "core/world/store.h"

using namespace tarnwhisk;
using namespace tarnwhisk::core::world;

namespace {

struct Costs {
  double get;
  double page;
};

double page_cost(const EntityStore& store) {
  constexpr std::size_t kPages = 500;
  const std::size_t records = store.census("User")->keys.size();
  return 1 / bench::rate(kPages, [&](std::size_t index) {
           const Selection selection{.page = {Page::Offset{(index * 7919) % (records - 20), 20}}};
           bench::keep(list(store, "User", selection));
         });
}

EntityStore users(std::uint64_t records) {
  return EntityStore(bench::users({bench::scalar("active", {ScalarKind::Boolean{}})}),
                     {.counts = {{"User", records}}, .seed = 42});
}

Costs measure(const EntityStore& store) {
  const Census& census = *store.census("User");
  constexpr std::size_t kReads = 20'000;
  const double get = 1 / bench::rate(kReads, [&](std::size_t index) {
                       bench::keep(store.get("User", census.keys[(index * 7919) % census.keys.size()]));
                     });
  return {get, page_cost(store)};
}

// Updates, creates and deletes, a third of the writes each, spread over the type.
void write(EntityStore& store, std::size_t writes) {
  const Census& census = *store.census("User");
  for (std::size_t i = 0; i < writes; ++i) {
    const EntityKey& key = census.keys[(i * 104'729) % census.keys.size()];
    switch (i % 3) {
      case 0: bench::keep(store.apply("User", {Mutation::Update{key, json::Object{{"active", true}}}})); break;
      case 1: bench::keep(store.apply("User", {Mutation::Create{json::Object{{"age", 30}}}})); break;
      default: bench::keep(store.apply("User", {Mutation::Delete{key}})); break;
    }
  }
}

}  // namespace

int main() {
  const Costs small = measure(users(1'000));
  EntityStore large = users(1'000'000);
  const Costs big = measure(large);
  bench::report("world get: 1000000 records of a type against 1000, time per record", big.get / small.get,
                bench::Bound::AtMost, 2.0);
  bench::report("world plain page of 20: 1000000 records of a type against 1000, time per page", big.page / small.page,
                bench::Bound::AtMost, 2.0);
  write(large, 1'000);
  bench::report("world plain page of 20 among 1000000 records: after 1000 writes against none, time per page",
                page_cost(large) / big.page, bench::Bound::AtMost, 2.0);
}
