// Sorted and filtered world pages: a page of 20 among 1,000,000 records of three fields, sorted by a number or a text
// field or filtered by one field, may cost at most one second and 64 MiB more than a plain page of the same type,
// measured in the same run. Memory is the peak of the bytes held on the heap during the call, counted by this
// program's allocator.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <malloc.h>

#include "bench/native/measure.h"
#include "bench/native/users.h"
#include "core/world/query.h"
#include "core/world/store.h"

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t size) {
  void* pointer = std::malloc(size == 0 ? 1 : size);
  if (!pointer) throw std::bad_alloc();
  const std::size_t now =
      held.fetch_add(malloc_usable_size(pointer), std::memory_order_relaxed) + malloc_usable_size(pointer);
  std::size_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
  return pointer;
}

void release(void* pointer) {
  if (!pointer) return;
  held.fetch_sub(malloc_usable_size(pointer), std::memory_order_relaxed);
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

// The best time of a few calls, and the most the heap grew during one.
Cost cost_of(const EntityStore& store, const Selection& selection) {
  Cost cost{.seconds = bench::best_seconds([&] { bench::keep(list(store, "User", selection)); }, 3)};
  const std::size_t before = held.load();
  peak.store(before);
  bench::keep(list(store, "User", selection));
  cost.mebibytes = static_cast<double>(peak.load() - before) / (1 << 20);
  return cost;
}

}  // namespace

int main() {
  const EntityStore store(bench::users(), {.counts = {{"User", 1'000'000}}, .seed = 42});
  const Page page{Page::Offset{500'000, 20}};
  const Cost plain = cost_of(store, {.page = page});
  const Cost by_number = cost_of(store, {.sort = {{.field = "age", .descending = true}}, .page = page});
  const Cost by_text = cost_of(store, {.sort = {{.field = "title"}}, .page = page});
  const Cost filtered =
      cost_of(store, {.predicates = {{.field = "age", .op = CompareOp::Gte, .value = json::Value(40)}}, .page = page});
  for (const auto& [what, cost] : {std::pair{"sorted by a number", by_number}, std::pair{"sorted by a text", by_text},
                                   std::pair{"filtered", filtered}}) {
    bench::report(fmt::format("world page of 20 among 1000000 records {}: seconds more than a plain page", what),
                  std::max(cost.seconds - plain.seconds, 0.0), bench::Bound::AtMost, 1.0);
    bench::report(fmt::format("world page of 20 among 1000000 records {}: MiB more than a plain page", what),
                  std::max(cost.mebibytes - plain.mebibytes, 0.0), bench::Bound::AtMost, 64.0);
  }
}
