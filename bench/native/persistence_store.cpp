// How the key/value store behaves under renders on many threads: keys in different shards must not wait on each
// other the way writers of one key must.

#include <atomic>
#include <string>
#include <vector>

#include "bench/native/measure.h"
#include "core/persistence.h"

namespace tarnwhisk::bench {
namespace {

constexpr std::size_t kCalls = 200'000;
constexpr std::size_t kThreads = 4;
constexpr std::size_t kKeys = 1024;

// Each thread keeps to keys of its own, as renders for different requests mostly do.
std::size_t key_of(std::size_t index) {
  static std::atomic<std::size_t> threads = 0;
  thread_local const std::size_t base = (threads++ % kThreads) * (kKeys / kThreads);
  return base + (index * 7919) % (kKeys / kThreads);
}

}  // namespace
}  // namespace tarnwhisk::bench

int main() {
  using namespace tarnwhisk;
  using namespace tarnwhisk::bench;
  core::PersistenceStore store;
  std::vector<std::string> keys;
  for (std::size_t index = 0; index < kKeys; ++index) {
    keys.push_back("counter:" + std::to_string(index));
    store.set_with_ttl(keys.back(), 0, core::Lifetime(3600));
  }

  const double distinct =
      rate(kCalls, [&](std::size_t index) { keep(store.increment_by(keys[key_of(index)], 1)); }, kThreads);
  const double one = rate(kCalls, [&](std::size_t) { keep(store.increment_by(keys[0], 1)); }, kThreads);
  const double reads_one = rate(kCalls, [&](std::size_t index) { keep(store.get(keys[key_of(index)])); });
  const double reads_many = rate(kCalls, [&](std::size_t index) { keep(store.get(keys[key_of(index)])); }, kThreads);

  report("store increments on 4 threads, distinct keys against one key", distinct / one, Bound::AtLeast, 1.5);
  report("store reads, 4 threads against 1", reads_many / reads_one, Bound::AtLeast, 1.5);
}
