// Reading world records: a record and a plain page must cost at most twice as much among 1,000,000 records of a
// type as among 1,000, since neither touches more than the records it returns; and a plain page among 1,000,000
// records after 1,000 writes at most twice as much as before them, since it reads the writes but not the type. A
// plain page read after each of a run of updates costs at most twice as much beside 100,000 records created (and as
// many created and deleted) as beside none, since it finds its keys without reading the others. Records created and
// deleted again keep only their keys: 400,000 of them, keyed by an ID as a GraphQL type is, may hold at most 128
// bytes of heap each.

#include <memory>

#include <malloc.h>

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

// A plain page of 20 read after each of a run of updates.
double written_page_cost(EntityStore& store) {
  constexpr std::size_t kRounds = 500;
  const Census& census = *store.census("User");
  return 1 / bench::rate(kRounds, [&](std::size_t index) {
           const EntityKey& key = census.keys[(index * 7919) % census.keys.size()];
           bench::keep(store.apply("User", {Mutation::Update{key, json::Object{{"age", 40}}}}));
           const Selection selection{.page = {Page::Offset{(index * 613) % (census.keys.size() - 20), 20}}};
           bench::keep(list(store, "User", selection));
         });
}

double created_page_ratio() {
  EntityStore plain = users(1'000);
  EntityStore busy = users(1'000);
  for (std::size_t i = 0; i < 100'000; ++i) {
    bench::keep(busy.apply("User", {Mutation::Create{json::Object{{"age", 30}}}}));
    auto gone = busy.apply("User", {Mutation::Create{json::Object{{"age", 31}}}});
    if (gone) busy.apply("User", {Mutation::Delete{std::get<Written::Created>(gone->form).record.key}});
  }
  return written_page_cost(busy) / written_page_cost(plain);
}

std::size_t heap_in_use() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double churned_bytes() {
  EntityType post{.fields = {bench::scalar("id", {ScalarKind::Id{}}), bench::scalar("title", {ScalarKind::String{}})},
                  .name = "Post"};
  post.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  auto graph = std::make_shared<EntityGraph>();
  graph->insert(std::move(post));
  EntityStore store(std::move(graph), {.counts = {{"Post", 30}}, .seed = 42});
  constexpr std::size_t kCycles = 400'000;
  const std::size_t before = heap_in_use();
  for (std::size_t i = 0; i < kCycles; ++i) {
    auto created = store.apply("Post", {Mutation::Create{json::Object{{"title", "draft"}}}});
    if (created)
      bench::keep(store.apply("Post", {Mutation::Delete{std::get<Written::Created>(created->form).record.key}}));
  }
  malloc_trim(0);
  return static_cast<double>(heap_in_use() - before) / kCycles;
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
  bench::report(
      "world plain page of 20 among 1000 records after each update: beside 100000 created and 100000 "
      "created and deleted records against none, time per page",
      created_page_ratio(), bench::Bound::AtMost, 2.0);
  bench::report("world heap kept by 400000 records created and deleted again, bytes per record", churned_bytes(),
                bench::Bound::AtMost, 128.0);
}
