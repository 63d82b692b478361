// An in-memory key/value store of JSON values, each entry with an optional lifetime.
//
// Keys are texts compared byte for byte; the empty text is a key like any other. An entry is live while the time since
// it was last written, on the monotonic clock, is at most its lifetime (an entry without one is always live), and
// expired afterwards. Nothing sweeps expired entries: each stays, invisible to every operation, until one removes or
// replaces it.
//
// Thread-safe. Every operation on one key is atomic with respect to every other operation on that key; keys in
// different shards never contend, and reads share their shard's lock. `keys` and `clear` take the shards one after
// another, so they are no snapshot of the whole store. Values are copied in and out: no lock is held once an operation
// returns. No operation fails.

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tarnwhisk::core {

// Whole seconds, as every caller gives lifetimes: up to 2^64 - 1 of them. 0 is a lifetime, over as soon as any time
// has passed.
using Lifetime = std::chrono::duration<std::uint64_t>;

class PersistenceStore {
 public:
  using Clock = std::chrono::steady_clock;
  // Where the store reads the time; tests hand in a clock of their own.
  using Now = Clock::time_point (*)();

  explicit PersistenceStore(Now now = &Clock::now);
  PersistenceStore(const PersistenceStore&) = delete;
  PersistenceStore& operator=(const PersistenceStore&) = delete;
  ~PersistenceStore();

  // The value of a live entry. An expired one is removed (unless another write replaced it meanwhile).
  std::optional<json::Value> get(std::string_view key);

  // Whether `key` has a live entry, as `get` decides it, without copying the value.
  bool has(std::string_view key);

  // Replaces whatever `key` held. Without a lifetime the entry is permanent.
  void set_with_ttl(std::string_view key, json::Value value, std::optional<Lifetime> lifetime);

  // Stores the entry unless `key` has a live one, which then keeps its value, write time and lifetime. True when
  // stored: of concurrent callers on an absent key, exactly one.
  bool set_nx_with_ttl(std::string_view key, json::Value value, std::optional<Lifetime> lifetime);

  // The value of the live entry of `key`; when there is none, stores `value` with `lifetime` and gives none. The look
  // and the store are one step, so concurrent callers on an absent key all end with the one value that was stored.
  // A caller whose offer costs something to build, or may fail to, looks with `get` first and builds it on a miss.
  std::optional<json::Value> get_or_set(std::string_view key, json::Value value, std::optional<Lifetime> lifetime);

  // Adds `step` to the signed 64-bit integer of a live entry, wrapping around at the ends of that range, restarts its
  // lifetime and gives the new value. A live entry of any other value (a float, even a whole one; an integer above
  // the signed range; anything not a number) becomes `step`; so does an absent or expired key, then without lifetime.
  std::int64_t increment_by(std::string_view key, std::int64_t step);

  // Hands `change` the value of the live entry of `key` (null when there is none) and stores what it gives, without
  // lifetime; none leaves the entry as it was. The look and the store are one step for the key: `change` first runs
  // under the key's shared lock and, when it gives a value, once more under the exclusive lock on what the key holds
  // then, and only that second answer is stored. So it must be quick and must not reach this store, and what it
  // reports to its caller is that of its last run.
  void update(std::string_view key, const std::function<std::optional<json::Value>(const json::Value*)>& change);

  // Removes the entry of `key`, live or expired; an absent key is no error.
  void remove(std::string_view key);

  // Removes every entry, live or expired.
  void clear();

  // The keys of the live entries, in no defined order. Expired entries stay where they are.
  std::vector<std::string> keys();

  // What is left of the lifetime of a live entry, in whole seconds with the fraction dropped. None for an absent key,
  // an entry without lifetime, or one whose lifetime is used up. Removes nothing.
  std::optional<Lifetime> remaining_ttl(std::string_view key);

 private:
  struct Shard;

  Shard& shard_of(std::string_view key);

  // Decides about one entry of `shard` under its shared lock, and removes it under the exclusive one when it turns out
  // expired. `on_live` sees the live entry and gives the result; an absent or expired key gives `R{}`.
  template <typename R, typename OnLive>
  R read_live(Shard& shard, std::string_view key, OnLive on_live);

  Now now_;
  std::unique_ptr<Shard[]> shards_;
};

// The store behind the template store functions, created empty the first time anything reaches it and kept for the
// life of the process.
const std::shared_ptr<PersistenceStore>& global_persistence_store();

}  // namespace tarnwhisk::core
