/*
 * Spreads the entries over a fixed array of shards, each a map behind its own reader-writer lock,
 * and picks the shard by the key's hash. Whether an entry counts is worked out at each access from
 * its write time, its lifetime and the store's clock, so finding a key in the map does not prove
 * it live. Reads and `update` look under the shared lock first and, where something must change,
 * look again under the exclusive lock, because the shard is unlocked in between.
 */
#include "core/persistence.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "support/hash.h"
#include "support/string_map.h"

namespace tarnwhisk::core {
namespace {

using Clock = PersistenceStore::Clock;

constexpr std::size_t kShardCount = 64;

// Write time and lifetime are kept apart rather than summed into a deadline: a restart only moves
// `stored_at`, and a huge lifetime overflows nothing.
struct Entry {
  json::Value value;
  Clock::time_point stored_at;
  std::optional<Lifetime> lifetime;
};

// The longest lifetime the clock can count; any longer one outlives the process, so it saturates here.
constexpr std::uint64_t kCountableSeconds =
    static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count());

// The check comes before the conversion because seconds are multiplied up into clock ticks: with
// signed 64-bit nanoseconds the last countable lifetime is 9223372036 seconds.
Clock::duration ticks_of(Lifetime lifetime) {
  if (lifetime.count() > kCountableSeconds) return Clock::duration::max();
  return std::chrono::seconds(static_cast<std::int64_t>(lifetime.count()));
}

// Never negative, even should a test clock step back.
Clock::duration elapsed_since(const Entry& entry, Clock::time_point now) {
  return std::max(now - entry.stored_at, Clock::duration::zero());
}

// The bound is inclusive: a lifetime of 10 seconds is live at exactly 10 seconds elapsed and
// expired one tick later. No elapsed time exceeds the saturated maximum, so such an entry stays
// live.
bool is_live(const Entry& entry, Clock::time_point now) {
  return !entry.lifetime || elapsed_since(entry, now) <= ticks_of(*entry.lifetime);
}

// Adds as unsigned because signed overflow is undefined: the largest value plus 1 comes out as the
// smallest.
std::int64_t wrapping_add(std::int64_t value, std::int64_t step) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) + static_cast<std::uint64_t>(step));
}

}  // namespace

// A cache line each, so that writers of neighbouring shards do not slow one another.
struct alignas(64) PersistenceStore::Shard {
  std::shared_mutex mutex;
  support::StringMap<Entry> entries;
};

PersistenceStore::PersistenceStore(Now now) : now_(now), shards_(std::make_unique<Shard[]>(kShardCount)) {}

// Defined here because deleting the array needs the full Shard type, which the header only
// declares.
PersistenceStore::~PersistenceStore() = default;

// Depends on the key alone, so a key stays in one shard and that shard's lock is enough to guard
// it.
PersistenceStore::Shard& PersistenceStore::shard_of(std::string_view key) {
  return shards_[support::mix64(support::StringHash{}(key)) % kShardCount];
}

// `on_live` runs with a lock held, so its result must not refer into the entry. The shared lock
// ends with the inner block: a shared_mutex cannot be upgraded, and asking for the exclusive lock
// while holding the shared one would deadlock.
template <typename R, typename OnLive>
R PersistenceStore::read_live(Shard& shard, std::string_view key, OnLive on_live) {
  {
    const std::shared_lock lock(shard.mutex);
    const Entry* entry = support::lookup(shard.entries, key);
    if (!entry) return R{};
    if (is_live(*entry, now_())) return on_live(*entry);
  }
  // Another writer may have stored the key since: only an entry that is still expired goes.
  const std::unique_lock lock(shard.mutex);
  const auto found = shard.entries.find(key);
  if (found == shard.entries.end()) return R{};
  if (is_live(found->second, now_())) return on_live(found->second);
  shard.entries.erase(found);
  return R{};
}

std::optional<json::Value> PersistenceStore::get(std::string_view key) {
  return read_live<std::optional<json::Value>>(shard_of(key), key, [](const Entry& entry) { return entry.value; });
}

bool PersistenceStore::has(std::string_view key) {
  return read_live<bool>(shard_of(key), key, [](const Entry&) { return true; });
}

void PersistenceStore::set_with_ttl(std::string_view key, json::Value value, std::optional<Lifetime> lifetime) {
  Entry entry{std::move(value), now_(), lifetime};
  Shard& shard = shard_of(key);
  const std::unique_lock lock(shard.mutex);
  shard.entries.insert_or_assign(std::string(key), std::move(entry));
}

bool PersistenceStore::set_nx_with_ttl(std::string_view key, json::Value value, std::optional<Lifetime> lifetime) {
  Entry entry{std::move(value), now_(), lifetime};
  Shard& shard = shard_of(key);
  const std::unique_lock lock(shard.mutex);
  const auto found = shard.entries.find(key);
  if (found == shard.entries.end()) {
    shard.entries.emplace(std::string(key), std::move(entry));
    return true;
  }
  // Judged at the new entry's time, which was read before the lock. An entry another thread stored
  // in between may carry a later time; `elapsed_since` then gives zero and it counts as live.
  if (is_live(found->second, entry.stored_at)) return false;
  found->second = std::move(entry);
  return true;
}

std::optional<json::Value> PersistenceStore::get_or_set(std::string_view key, json::Value value,
                                                        std::optional<Lifetime> lifetime) {
  Shard& shard = shard_of(key);
  {
    const std::shared_lock lock(shard.mutex);
    const Entry* entry = support::lookup(shard.entries, key);
    if (entry && is_live(*entry, now_())) return entry->value;
  }
  Entry entry{std::move(value), now_(), lifetime};
  const std::unique_lock lock(shard.mutex);
  // Looks again, since another caller may have stored the key between the two locks; that value
  // then wins and the one offered here is dropped.
  const auto found = shard.entries.find(key);
  if (found == shard.entries.end()) {
    shard.entries.emplace(std::string(key), std::move(entry));
    return std::nullopt;
  }
  if (is_live(found->second, entry.stored_at)) return found->second.value;
  found->second = std::move(entry);
  return std::nullopt;
}

std::int64_t PersistenceStore::increment_by(std::string_view key, std::int64_t step) {
  const Clock::time_point now = now_();
  Shard& shard = shard_of(key);
  const std::unique_lock lock(shard.mutex);
  const auto found = shard.entries.find(key);
  if (found == shard.entries.end() || !is_live(found->second, now)) {
    shard.entries.insert_or_assign(std::string(key), Entry{json::Value(step), now, std::nullopt});
    return step;
  }
  Entry& entry = found->second;
  const std::optional<std::int64_t> current = json::as_i64(entry.value);
  const std::int64_t next = current ? wrapping_add(*current, step) : step;
  entry.value = next;
  // Only the write time moves: a counter of 5 with a lifetime of 60 seconds, raised by 2 after 50
  // seconds, holds 7 and has 60 seconds again.
  entry.stored_at = now;
  return next;
}

void PersistenceStore::update(std::string_view key,
                              const std::function<std::optional<json::Value>(const json::Value*)>& change) {
  const Clock::time_point now = now_();
  Shard& shard = shard_of(key);
  {
    // Most calls only look, and share the lock for that.
    const std::shared_lock lock(shard.mutex);
    const Entry* entry = support::lookup(shard.entries, key);
    if (!change(entry && is_live(*entry, now) ? &entry->value : nullptr)) return;
  }
  // A write decides again, alone with the key, on what another writer may have stored meanwhile.
  const std::unique_lock lock(shard.mutex);
  const auto found = shard.entries.find(key);
  const bool live = found != shard.entries.end() && is_live(found->second, now);
  // The pointer is good only during the call, as the value it points to may be replaced right
  // below.
  std::optional<json::Value> next = change(live ? &found->second.value : nullptr);
  if (!next) return;
  Entry entry{*std::move(next), now, std::nullopt};
  if (found == shard.entries.end()) {
    shard.entries.emplace(std::string(key), std::move(entry));
  } else {
    found->second = std::move(entry);
  }
}

void PersistenceStore::remove(std::string_view key) {
  Shard& shard = shard_of(key);
  const std::unique_lock lock(shard.mutex);
  if (const auto found = shard.entries.find(key); found != shard.entries.end()) shard.entries.erase(found);
}

void PersistenceStore::clear() {
  for (std::size_t index = 0; index < kShardCount; ++index) {
    const std::unique_lock lock(shards_[index].mutex);
    shards_[index].entries.clear();
  }
}

std::vector<std::string> PersistenceStore::keys() {
  std::vector<std::string> live;
  for (std::size_t index = 0; index < kShardCount; ++index) {
    Shard& shard = shards_[index];
    const std::shared_lock lock(shard.mutex);
    const Clock::time_point now = now_();
    for (const auto& [key, entry] : shard.entries) {
      if (is_live(entry, now)) live.push_back(key);
    }
  }
  return live;
}

std::optional<Lifetime> PersistenceStore::remaining_ttl(std::string_view key) {
  Shard& shard = shard_of(key);
  const std::shared_lock lock(shard.mutex);
  const Entry* entry = support::lookup(shard.entries, key);
  if (!entry || !entry->lifetime) return std::nullopt;
  const Clock::duration elapsed = elapsed_since(*entry, now_());
  // At exactly the full lifetime this gives none, though `is_live` still counts the entry. Past
  // this check the elapsed seconds, rounded up, cannot exceed the lifetime, so the unsigned
  // subtraction does not wrap.
  if (elapsed >= ticks_of(*entry->lifetime)) return std::nullopt;
  // Lifetime minus elapsed, with the fraction dropped, is the lifetime less the elapsed seconds rounded up: exact for
  // every lifetime, where the difference in clock ticks could overflow.
  const auto elapsed_seconds = static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::seconds>(elapsed).count());
  // With a lifetime of 10 seconds and 2.3 elapsed, 10 - 3 gives 7, the same as 7.7 without its
  // fraction.
  return *entry->lifetime - Lifetime(elapsed_seconds);
}

const std::shared_ptr<PersistenceStore>& global_persistence_store() {
  static const auto store = std::make_shared<PersistenceStore>();
  return store;
}

}  // namespace tarnwhisk::core
