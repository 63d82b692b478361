// Reading world records: a record and a plain page must cost at most twice as much among 1,000,000 records of a
// type as among 1,000, since neither touches more than the records it returns.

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

Costs measure(std::uint64_t records) {
  const EntityStore store(bench::users({bench::scalar("active", {ScalarKind::Boolean{}})}),
                          {.counts = {{"User", records}}, .seed = 42});
  const Census& census = *store.census("User");
  constexpr std::size_t kReads = 20'000;
  const double get = 1 / bench::rate(kReads, [&](std::size_t index) {
                       bench::keep(store.get("User", census.keys[(index * 7919) % census.keys.size()]));
                     });
  constexpr std::size_t kPages = 500;
  const double page = 1 / bench::rate(kPages, [&](std::size_t index) {
                        const Selection selection{.page = {Page::Offset{(index * 7919) % (records - 20), 20}}};
                        bench::keep(list(store, "User", selection));
                      });
  return {get, page};
}

}  // namespace

int main() {
  const Costs small = measure(1'000);
  const Costs large = measure(1'000'000);
  bench::report("world get: 1000000 records of a type against 1000, time per record", large.get / small.get,
                bench::Bound::AtMost, 2.0);
  bench::report("world plain page of 20: 1000000 records of a type against 1000, time per page",
                large.page / small.page, bench::Bound::AtMost, 2.0);
}
