// The one process-wide simulated world: the settings merged from every collection's `world:` section, the schema
// documents loaded into it with the entity graph each gave, the composed graph with the user's field rules applied,
// and the live store, which a rebuild replaces whole whenever the graph or the settings change, carrying its writes
// over or restoring them from the world file.
//
// Readers copy a shared pointer under a short read lock and work on that snapshot, which gives each record, page and
// count one state of its writes. Writers (every mutation, a reset, an export and a rebuild) take the world's writer
// lock, which one thread may take again while it holds it (a template field that writes to the world), so no write is
// lost to a rebuild or torn by an export. A load makes its changes on a fork of the world, which nobody else reads,
// and the world adopts the fork in one step once the load has succeeded.

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/world/model.h"
#include "core/world/query.h"
#include "core/world/rules.h"
#include "core/world/store.h"
#include "core/world/world_file.h"
#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::schemas {
struct OperationTable;
struct ParsedSchema;
}  // namespace tarnwhisk::schemas

namespace tarnwhisk::core::world {

// The most records one type may have.
inline constexpr std::uint64_t kMaxRecordsPerType = 10'000'000;

// The effective settings: what every applied collection set, the later collection replacing a value.
struct Settings {
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> count;
  std::optional<double> scale;
  std::optional<std::filesystem::path> seed_source;
  std::optional<std::filesystem::path> count_source;
  std::map<std::string, std::uint64_t> counts;
  std::optional<std::string> viewer;
  std::optional<std::filesystem::path> persistence;
  RuleMap rules;
  std::optional<bool> cascade_delete;

  // The seed: the setting, else the process-wide fake-data seed, else 0.
  std::uint64_t effective_seed() const;
  // What a store is built from; `anchor` is the arrival anchor a world file restored, if any.
  StoreConfig to_store_config(std::optional<std::int64_t> anchor = std::nullopt) const;
};

// One collection's world section. An absent value leaves the effective setting as it is.
struct WorldSettings {
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> count;
  std::optional<double> scale;
  std::map<std::string, std::uint64_t> counts;
  std::optional<std::string> viewer;
  std::optional<std::filesystem::path> persistence;  // Already resolved against the collection's directory.
  RuleMap rules;
  std::optional<bool> cascade_delete;
};

// The document a schema source was read from, shared with whoever serves it.
struct Binding {
  struct GraphQl {
    std::shared_ptr<const schemas::ParsedSchema> schema;
  };
  struct Rest {
    std::shared_ptr<const schemas::OperationTable> table;
  };
  std::variant<GraphQl, Rest> form;

  // "graphql" or "rest".
  std::string_view protocol() const;
};

struct LoadedSchema {
  std::filesystem::path path;
  Binding binding;
  std::vector<std::string> types;  // The types its graph gave, in that graph's order.
};

// A stored write that a rebuild could not lay over the new store.
struct DeltaConflict {
  std::string entity;
  EntityKey key;
  std::string_view reason;
};

// One stored write: the record's type and key, and what was written.
using DeltaEntry = decltype(DeltaSnapshot::entries)::value_type;

inline constexpr std::string_view kMissingRecordReason = "the record this patch layered over no longer exists";

// The source name of schemas handed over without a file; their types accumulate into one graph.
inline constexpr std::string_view kEmbeddedSource = "<embedded>";

// A page of records as callers see them: each record's fields.
struct EntityPage {
  std::vector<json::Value> records;
  std::uint64_t total = 0;
  bool has_next = false;
  bool has_previous = false;
};

// Composes the per-source graphs in order (a type several sources define is absorbed into the first) and applies
// the rules; `rejected` receives the rules that did not apply.
EntityGraph compose(const std::vector<std::pair<std::filesystem::path, EntityGraph>>& graphs, const RuleMap& rules,
                    std::vector<RejectedRule>& rejected);

// " (loaded: a, b)" of the candidates' paths; empty without candidates.
std::string list_paths(const std::vector<LoadedSchema>& candidates);

// A record's fields as JSON: type and key are dropped, the key fields inside carry the key.
json::Value record_json(Record record);

class World {
 public:
  World();

  // A schema file read and inferred, not yet in the world.
  struct SchemaSource {
    std::filesystem::path path;
    Binding binding;
    EntityGraph graph;
  };

  // Merges one collection's settings (from the collection file `source`) and keeps the schemas it names, recomposes
  // the graph and rebuilds. The whole section applies or, failing, none of it does.
  Result<void> configure(WorldSettings settings, const std::filesystem::path& source,
                         std::vector<SchemaSource> schemas = {});
  // Keeps a schema's document and graph, recomposes the graph and rebuilds; answers the rebuild's conflicts.
  Result<std::vector<DeltaConflict>> add_schema(const std::filesystem::path& path, Binding binding, EntityGraph graph);
  // Builds a new store over the current graph and settings, carrying the writes of the live one over (or, when it
  // holds none, restoring those of the world file), and swaps it in.
  Result<std::vector<DeltaConflict>> rebuild();

  // The one loaded schema that a `serve:` mock of `protocol` ("rest" or "graphql") uses.
  Result<LoadedSchema> resolve_schema(std::string_view protocol, std::optional<std::string_view> selector,
                                      std::string_view mock_id) const;
  std::vector<RejectedRule> rejected_overrides() const;
  // The configured viewer type.
  std::optional<std::string> viewer() const;

  // Snapshots. Read the store through this; write through the record operations below, which hold the writer lock.
  std::shared_ptr<EntityStore> store() const;
  std::shared_ptr<const EntityGraph> graph() const;
  Settings settings() const;
  std::vector<LoadedSchema> schemas() const;

  // Record operations, each on a snapshot of the live store.
  EntityKey entity_key(std::string_view type, std::string_view text) const;
  std::optional<json::Value> get(std::string_view type, std::string_view key) const;
  // `abandoned` as `world::list` takes it.
  Result<EntityPage> list(std::string_view type, const EntityQuery& query,
                          const std::function<bool()>* abandoned = nullptr) const;
  std::uint64_t count(std::string_view type) const;
  std::vector<std::string> entities() const;
  Result<json::Value> create(std::string_view type, json::Value body);
  Result<json::Value> update(std::string_view type, std::string_view key, json::Value patch);
  Result<json::Value> replace(std::string_view type, std::string_view key, json::Value body);
  // Deletes a record (and, under cascade, its dependents).
  Result<void> remove(std::string_view type, std::string_view key);
  // The records that the relation field `field` of a record reaches, filtered, sorted and paged.
  Result<EntityPage> related(std::string_view type, std::string_view key, std::string_view field,
                             const EntityQuery& query) const;

  // Writes the live store's writes to the configured world file, replacing it in one step; false when no world file
  // is configured or the configured one exists and was not read (it failed to load), which is then left as it is.
  Result<bool> save();

  // Discards every write of the live store, those restored from the world file included, and the writes held back.
  void reset();
  // The number of records a save would store a write for: those of the live store and those held back.
  std::size_t pending_writes() const;

 private:
  // A prospective state of the world's sources: applied whole once its store builds, else dropped.
  struct Draft {
    Settings settings;
    std::vector<std::pair<std::filesystem::path, EntityGraph>> graphs;
    std::vector<LoadedSchema> schemas;
  };

 public:
  // The world as it stands, to go back to when a load that changed its sources fails after all.
  class Checkpoint {
    friend class World;
    Draft draft;
    std::shared_ptr<const EntityGraph> graph;
    std::shared_ptr<EntityStore> store;
    std::vector<RejectedRule> rejected;
    std::optional<std::int64_t> anchor;
    std::optional<std::filesystem::path> consulted;
    std::vector<DeltaEntry> held;
    std::uint64_t writes = 0;
  };
  Checkpoint checkpoint() const;
  // Puts the world back as it stood at `checkpoint`: the very store of then when nothing was written since, else a
  // store over the sources of then that carries the live writes over.
  void roll_back(Checkpoint checkpoint);

  // A private world with this one's sources and store, for a load to apply its world sections to and compile its
  // mocks against before anyone sees them. Nothing may write through it; this world stays as it is until it adopts
  // the fork.
  std::shared_ptr<World> fork() const;
  // Takes over the state of a fork of this world in one step: the fork's very store when nothing was written here
  // since the fork, else a store over its sources that carries the live writes over. A failure, as a rebuild's,
  // changes nothing.
  Result<void> adopt(const World& fork);

 private:
  World(Checkpoint state, std::uint64_t forked_at);
  // Swaps the state of `state` in, as it stands.
  void install(Checkpoint state);
  std::shared_ptr<EntityStore> snapshot() const;
  Draft draft() const;
  // Puts the schema into the draft, over an earlier one of the same path.
  static void add_to(Draft& draft, SchemaSource schema);
  // Composes the draft's graph, builds its store over the live writes (or the world file's) and swaps the whole
  // state in at once; a failure leaves the world as it was. The caller holds the writer lock.
  Result<std::vector<DeltaConflict>> apply(Draft draft);
  // The live store's writes with the held ones that no live write replaces, sorted as an export is. The caller holds
  // the writer lock.
  DeltaSnapshot all_writes() const;
  Result<json::Value> write(std::string_view type, Mutation mutation, bool creation);
  // Runs `write(store)` on the live store, holding its writers' turn and the writer lock.
  template <typename Write>
  auto on_live_store(Write write);

  mutable std::shared_mutex graph_lock_;
  std::shared_ptr<const EntityGraph> graph_;
  mutable std::shared_mutex store_lock_;
  std::shared_ptr<EntityStore> store_;
  mutable std::shared_mutex settings_lock_;
  Settings settings_;
  mutable std::shared_mutex schemas_lock_;
  std::vector<LoadedSchema> schemas_;
  mutable std::shared_mutex graphs_lock_;
  std::vector<std::pair<std::filesystem::path, EntityGraph>> graphs_;
  mutable std::shared_mutex rejected_lock_;
  std::vector<RejectedRule> rejected_;

  // Held by every writer: mutations, reset, export and rebuild.
  mutable std::recursive_mutex writer_;
  // Counts the record operations and resets, under the writer lock.
  std::uint64_t writes_ = 0;
  // The `writes_` of the world a fork was taken of, when it was taken.
  std::uint64_t forked_at_ = 0;
  // Arrivals count back from this instant once a world file restored it.
  std::optional<std::int64_t> anchor_;
  // The world file the last rebuild read or found missing. A file that failed to load, or that no rebuild read
  // because the store held writes already, is never written over.
  std::optional<std::filesystem::path> consulted_;
  // Restored writes that the live store has no record for (its type holds fewer records now, or keys of another
  // form), sorted as an export is. Each rebuild lays them over again and a save stores them beside the live writes,
  // so a run that cannot place a write never loses it; only a reset drops them, or a live write of the same record.
  // Under the writer lock.
  std::vector<DeltaEntry> held_;
};

// The process-wide world, created on first use.
std::shared_ptr<World> global_world();

}  // namespace tarnwhisk::core::world
