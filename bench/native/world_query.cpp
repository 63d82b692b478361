// Sorted and filtered world pages: a page of 20 among 1,000,000 records, sorted or filtered by any field, may cost at
// most one second and 64 MiB more than a plain page of the same type, measured in the same run on four cores; and a
// filtered and sorted page after writes at most twice what it cost before them. The records are users
// of three fields, and people read from a GraphQL schema whose fields are wired from others: a name composed of the
// first and last names, an e-mail address derived from it, lifecycle times put in order, a count of related records
// and fields inside a nested object. Memory is the peak of the bytes held on the heap during the call, counted by
// this program's allocator. The first sorted page of a store is measured on its own, as it does more.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include <malloc.h>
#include <sched.h>

#include "bench/native/measure.h"
#include "bench/native/users.h"
#include "core/world/query.h"
#include "core/world/store.h"
#include "core/world/world.h"
#include "schemas/load.h"
#include "support/mapped_allocator.h"

namespace {

// Counting is on only while memory is measured: the atomics it shares would slow a scan that runs on several
// threads. The bytes held count from zero when counting starts; a block freed then that was allocated before lowers
// them, as it lowers what the call holds.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> held{0};
std::atomic<std::int64_t> peak{0};
// What was mapped for tables (support/mapped_allocator.h) when counting started: what is mapped beyond it counts as
// held, as of the next allocation.
std::atomic<std::size_t> mapped_before{0};

void* allocate(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (!pointer) throw std::bad_alloc();
  if (!counting.load(std::memory_order_relaxed)) return pointer;
  const auto bytes = static_cast<std::int64_t>(malloc_usable_size(pointer));
  const auto mapped = static_cast<std::int64_t>(tarnwhisk::support::mapped_bytes() - mapped_before.load());
  const std::int64_t now = held.fetch_add(bytes, std::memory_order_relaxed) + bytes + mapped;
  std::int64_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  return pointer;
}

void release(void* pointer) {
  if (!pointer) return;
  if (counting.load(std::memory_order_relaxed)) {
    held.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(pointer)), std::memory_order_relaxed);
  }
  std::free(pointer);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

using namespace tarnwhisk;
using namespace tarnwhisk::core::world;

namespace {

struct Cost {
  double seconds;
  double mebibytes;
};

// The most the heap grows during one call, with what the call maps for its tables beside the heap.
double mebibytes_of(const EntityStore& store, std::string_view type, const Selection& selection) {
  held.store(0);
  peak.store(0);
  mapped_before.store(support::mapped_bytes());
  counting.store(true);
  bench::keep(list(store, type, selection));
  counting.store(false);
  return static_cast<double>(peak.load()) / (1 << 20);
}

// The best time of a few calls, and the most the heap grew during one.
Cost cost_of(const EntityStore& store, std::string_view type, const Selection& selection) {
  const double seconds = bench::best_seconds([&] { bench::keep(list(store, type, selection)); }, 3);
  return {.seconds = seconds, .mebibytes = mebibytes_of(store, type, selection)};
}

constexpr std::string_view kPeople = R"(
scalar DateTime
type Address { street: String! city: String! zip: String! }
type Order { id: ID! total: Float! person: Person! }
type Person {
  id: ID!
  firstName: String!
  lastName: String!
  name: String!
  username: String!
  email: String!
  createdAt: DateTime!
  updatedAt: DateTime!
  age: Int!
  score: Float!
  active: Boolean!
  tags: [String!]!
  address: Address!
  orders: [Order!]!
  ordersCount: Int!
}
)";

// A world of `count` people and as many orders; `world` keeps the store's graph.
std::shared_ptr<EntityStore> people(World& world, std::uint64_t count) {
  auto read = schemas::source::read_schema_with(kPeople, "people.graphql", false);
  if (!read) std::abort();
  const WorldSettings settings{.seed = 42, .counts = {{"Person", count}, {"Order", count}}};
  if (!world.configure(settings, "people.yaml", {std::move(read->source)})) std::abort();
  return world.store();
}

// The bounds are stated for four cores: the benchmark runs on four of those it may use, or on all when it may use
// fewer.
void use_four_cores() {
  cpu_set_t usable;
  CPU_ZERO(&usable);
  if (sched_getaffinity(0, sizeof usable, &usable) != 0) return;
  cpu_set_t four;
  CPU_ZERO(&four);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 4; ++cpu) {
    if (!CPU_ISSET(cpu, &usable)) continue;
    CPU_SET(cpu, &four);
    ++kept;
  }
  sched_setaffinity(0, sizeof four, &four);
}

// A filtered and sorted page among 20,000 people after 10,000 updates of a field it sorts by, against the same page
// of a world without them. The two are timed in turns, so that what else the machine does weighs on both alike.
void report_pages_after_writes() {
  World untouched;
  World written;
  const std::shared_ptr<EntityStore> before = people(untouched, 20'000);
  const std::shared_ptr<EntityStore> after = people(written, 20'000);
  const std::vector<EntityKey> keys = after->keys("Person");
  for (std::size_t i = 0; i < 10'000; ++i) {
    const EntityKey& key = keys[(i * 7919) % keys.size()];
    json::Object patch{{"score", static_cast<double>(i)}};
    if (!after->apply("Person", Mutation{Mutation::Update{key, std::move(patch)}})) std::abort();
  }
  const Selection selection{.predicates = {{.field = "active", .op = CompareOp::Eq, .value = json::Value(true)}},
                            .sort = {{.field = "name"}, {.field = "score", .descending = true}},
                            .page = {Page::Offset{0, 20}}};
  double best_before = std::numeric_limits<double>::infinity();
  double best_after = std::numeric_limits<double>::infinity();
  for (int round = 0; round < 7; ++round) {
    best_before =
        std::min(best_before, bench::best_seconds([&] { bench::keep(list(*before, "Person", selection)); }, 1));
    best_after = std::min(best_after, bench::best_seconds([&] { bench::keep(list(*after, "Person", selection)); }, 1));
  }
  bench::report(
      "world page of 20 among 20000 people filtered by a boolean, sorted by a composed name and a number: after 10000 "
      "updates of the number against none, time per page",
      best_after / best_before, bench::Bound::AtMost, 2.0);
}

void report_rows(std::string_view what, const Cost& cost, const Cost& plain) {
  bench::report(fmt::format("world page of 20 among 1000000 records {}: seconds more than a plain page", what),
                std::max(cost.seconds - plain.seconds, 0.0), bench::Bound::AtMost, 1.0);
  bench::report(fmt::format("world page of 20 among 1000000 records {}: MiB more than a plain page", what),
                std::max(cost.mebibytes - plain.mebibytes, 0.0), bench::Bound::AtMost, 64.0);
}

}  // namespace

int main() {
  use_four_cores();
  report_pages_after_writes();
  const Page page{Page::Offset{500'000, 20}};
  {
    const StoreConfig users{.counts = {{"User", 1'000'000}}, .seed = 42};
    const EntityStore store(bench::users(), users);
    const Cost plain = cost_of(store, "User", {.page = page});
    const Selection by_age{.sort = {{.field = "age", .descending = true}}, .page = page};
    // The first sorted page of a store also ranks the type's keys, which later pages reuse: its time is taken on
    // this store and its memory on another.
    const Cost first{.seconds = bench::best_seconds([&] { bench::keep(list(store, "User", by_age)); }, 1),
                     .mebibytes = mebibytes_of(EntityStore(bench::users(), users), "User", by_age)};
    report_rows("sorted by a number, the first sorted page of the store", first, plain);
    report_rows("sorted by a number", cost_of(store, "User", by_age), plain);
    report_rows("sorted by a text", cost_of(store, "User", {.sort = {{.field = "title"}}, .page = page}), plain);
    // The deepest page that keeps its records in a heap, one for each part of the scan.
    report_rows("sorted by a text, the last page kept in a heap",
                cost_of(store, "User", {.sort = {{.field = "title"}}, .page = {Page::Offset{65'516, 20}}}), plain);
    report_rows(
        "filtered",
        cost_of(store, "User",
                {.predicates = {{.field = "age", .op = CompareOp::Gte, .value = json::Value(40)}}, .page = page}),
        plain);
  }
  World world;
  const std::shared_ptr<EntityStore> store = people(world, 1'000'000);
  const Cost plain = cost_of(*store, "Person", {.page = page});
  const auto sorted = [&](std::string field) {
    return cost_of(*store, "Person", {.sort = {{.field = std::move(field)}}, .page = page});
  };
  report_rows("sorted by a composed name", sorted("name"), plain);
  report_rows("sorted by a derived e-mail address, filtered by a boolean",
              cost_of(*store, "Person",
                      {.predicates = {{.field = "active", .op = CompareOp::Eq, .value = json::Value(true)}},
                       .sort = {{.field = "email"}},
                       .page = page}),
              plain);
  report_rows("sorted by a lifecycle time", sorted("updatedAt"), plain);
  report_rows("sorted by a count of related records", sorted("ordersCount"), plain);
  report_rows("sorted by a list", sorted("tags"), plain);
  report_rows("sorted by a nested field", sorted("address.city"), plain);
}
