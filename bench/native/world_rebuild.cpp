// Rebuilding the world over its writes: every load of a collection that changes the world builds a new store and lays
// the writes of the old one over it. Over 80,000 created records, a third of them deleted again, a rebuild must cost
// at most twice as much per write as over 20,000, since each write is laid over once.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/native/measure.h"
#include "bench/native/users.h"
#include "core/world/world.h"

using namespace tarnwhisk;
using namespace tarnwhisk::core::world;

namespace {

// The seconds per write of a rebuild of a world of 1,000 users after `writes` creations, every third deleted again.
double rebuild_cost(std::size_t writes) {
  World world;
  std::vector<World::SchemaSource> schemas;
  schemas.push_back({.path = "users.graphql", .binding = {Binding::Rest{}}, .graph = *bench::users()});
  bench::keep(world.configure({.seed = 42, .counts = {{"User", 1'000}}}, "world.yaml", std::move(schemas)));
  for (std::size_t i = 0; i < writes; ++i) {
    const std::uint64_t id = 1'000'000 + i;
    bench::keep(world.create("User", json::Object{{"id", id}, {"age", 30}}));
    if (i % 3 == 0) bench::keep(world.remove("User", std::to_string(id)));
  }
  return bench::best_seconds([&] { bench::keep(world.rebuild()); }, 3) / static_cast<double>(writes);
}

}  // namespace

int main() {
  bench::report("world rebuild over 80000 created records against 20000, a third deleted, time per write",
                rebuild_cost(80'000) / rebuild_cost(20'000), bench::Bound::AtMost, 2.0);
}
