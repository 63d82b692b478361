// The virtual store of a world's records. It keeps no generated record: for each entity type a census holds how many
// records the type has, their keys in a fixed order and, per key, the ordinal that every draw of the record uses.
// Records created at run time are listed apart, and generated records never take one of their keys.
//
// A store is built whole and never reconfigured: a change of graph or settings builds a new one. Its graph, settings
// and census are immutable and read without locks.

#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/world/model.h"
#include "json/value.h"

namespace tarnwhisk::core::world {

struct StoreConfig {
  std::optional<std::uint64_t> count;           // The default record count of a type.
  std::map<std::string, std::uint64_t> counts;  // Exact counts per type.
  std::uint64_t seed = 0;
  double scale = 1.0;                  // Applied to default counts only.
  std::optional<std::int64_t> anchor;  // Epoch seconds that arrivals count back from; else the process's.
  bool cascade = false;
};

struct Slot {
  std::uint64_t ordinal = 0;   // What the record's draws use.
  std::uint32_t position = 0;  // Its index among the type's keys.
};

struct Census {
  std::vector<EntityKey> keys;
  std::unordered_map<EntityKey, Slot, EntityKeyHash> slots;

  const Slot* slot(const EntityKey& key) const;
};

// The keys of records created at run time, per type in creation order.
struct CreatedKeys {
  std::unordered_map<std::string, std::vector<EntityKey>> lists;
  std::unordered_map<std::string, std::unordered_map<EntityKey, std::uint32_t, EntityKeyHash>> index;
  std::uint64_t next = 0;  // Records created so far, over all types.

  bool contains(std::string_view type, const EntityKey& key) const;
  std::optional<std::uint32_t> position_of(std::string_view type, const EntityKey& key) const;
};

// One element per key part: the part's field name (only for a key of several parts) and the scalar it holds.
using KeyScalars = std::vector<std::pair<std::optional<std::string>, Scalar>>;

KeyScalars key_scalars(const EntityType& entity);
EntityKey derive_key(std::uint64_t seed, const EntityType& entity, const KeyScalars& scalars, std::uint64_t ordinal,
                     std::int64_t moment);
// Writes the key's parts into the record's key fields, as numbers where the field is numeric.
void write_key_fields(const EntityType& entity, const EntityKey& key, json::Object& fields);
// A key text as it stands in a link field to a record of `entity`.
json::Value key_value_json(const EntityType& entity, std::string_view text);

// Each type's depth: one more than the deepest target of its to-one relations, in dependency order.
std::map<std::string, std::uint32_t> fanout_depths(const EntityGraph& graph);

class EntityStore {
 public:
  // Builds the census of every type; `reserved` holds the keys of created records, which generated records skip.
  EntityStore(std::shared_ptr<const EntityGraph> graph, StoreConfig config,
              const std::map<std::string, std::vector<EntityKey>>& reserved = {});

  const EntityGraph& graph() const { return *graph_; }
  const std::shared_ptr<const EntityGraph>& shared_graph() const { return graph_; }
  const StoreConfig& config() const { return config_; }

  // Null for a type the store has no census of.
  const Census* census(std::string_view type) const;

  // The arrival instant of a record of `type`.
  std::int64_t moment_of(std::string_view type, std::uint64_t ordinal) const;

 private:
  std::shared_ptr<const EntityGraph> graph_;
  StoreConfig config_;
  std::unordered_map<std::string, Census> census_;
};

}  // namespace tarnwhisk::core::world
