// The virtual store of a world's records. It keeps no generated record: for each entity type a census holds how many
// records the type has, their keys in a fixed order and, per key, the ordinal that every draw of the record uses.
// Records created at run time are listed apart, and generated records never take one of their keys.
//
// A store is built whole and never reconfigured: a change of graph or settings builds a new one. Its graph, settings
// and census are immutable and read without locks.
//
// Writes take turns: each holds the store's write lock, and counts itself in as it begins and out as it ends. A read
// that must see one state of the writes (a record, a page, a count) is run through `consistent`: first alongside the
// writers, then, when a write began or ended meanwhile, once more holding them off with the lock's shared side. So a
// reader waits only where writes came between, and a writer for at most the one read that holds it off.

#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "core/world/clock.h"
#include "core/world/created.h"
#include "core/world/layout.h"
#include "core/world/model.h"
#include "core/world/ranked_bits.h"
#include "error/error.h"
#include "json/value.h"
#include "support/string_map.h"

namespace tarnwhisk::core::world {

namespace values {
struct ValueContext;
}

struct Selection;
struct PageResult;

// A record as read: regenerated at every read, never stored.
struct Record {
  std::string entity;
  EntityKey key;
  json::Object fields;
};

// One write laid over a record. `Created` holds a record made at run time; `Patched` and `Replaced` hold the whole
// fields of a generated record after its writes; a `Tombstone` marks it deleted.
struct Delta {
  enum class Form : std::uint8_t { Created, Patched, Replaced, Tombstone };
  Form form = Form::Tombstone;
  json::Object fields;
  // Whether a patch holds every field that this store generates for its record: it was written here, over the whole
  // record, and not carried over from a store of another graph.
  bool whole = false;
};

struct Mutation {
  struct Create {
    json::Value body;
  };
  struct Update {
    EntityKey key;
    json::Value patch;
  };
  struct Replace {
    EntityKey key;
    json::Value body;
  };
  struct Delete {
    EntityKey key;
  };
  std::variant<Create, Update, Replace, Delete> form;
};

// What a write did.
struct Written {
  struct Created {
    Record record;
  };
  struct Updated {
    Record record;
  };
  struct Removed {
    EntityKey key;
  };
  std::variant<Created, Updated, Removed> form;
};

// Every write of a store: one entry per written record, sorted by type and key; the created keys per type in
// creation order; and the creation counter.
struct DeltaSnapshot {
  std::vector<std::tuple<std::string, EntityKey, Delta>> entries;
  std::map<std::string, std::vector<EntityKey>> created;
  std::uint64_t next_created = 0;
};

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
  std::vector<std::uint64_t> ordinals;  // The slot's ordinal of each key, by position, read without a lookup.
  // Positions whose key repeats the key of an earlier position, ascending. Random keys can repeat; a repeated key
  // still names one record, the one its slot (at the first position) gives.
  std::vector<std::uint32_t> repeated;

  const Slot* slot(const EntityKey& key) const;
  // The slot that the key at `position` reads.
  Slot slot_at(std::uint32_t position) const;
  // By position, each key's place in the order of the keys' parts: sorts break ties by key, and a number compares
  // without reaching the keys. Worked out on first use, by any thread.
  const std::vector<std::uint32_t>& key_ranks() const;

 private:
  struct Ranks {
    std::once_flag once;
    std::vector<std::uint32_t> ranks;
  };
  std::shared_ptr<Ranks> ranks_ = std::make_shared<Ranks>();
};

// The live keys of a type in the order `EntityStore::keys` gives, read in place: the census's keys less those that a
// tombstone removed, then the created keys that stand outside the census. Only the writes are held, so building one
// costs the type's writes and a bit of each census key, not its records. It reads the census it was built from, which
// must outlive it. A plain page needs none: `live_keys_between` finds its keys alone.
class LiveKeys {
 public:
  // What the writes change: the census positions deleted, ascending, with the live census keys in front of each;
  // the census positions whose records have other writes, ascending; and the created keys that stand outside the
  // census.
  struct Writes {
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> live_before;
    std::vector<std::uint32_t> written;
    std::vector<EntityKey> created;
  };

  LiveKeys(const Census* census, std::shared_ptr<const Writes> writes);

  std::size_t size() const { return generated_ + writes_->created.size(); }
  const EntityKey& operator[](std::size_t index) const;
  // The census position of the key at `index`; none for a created key outside the census.
  std::optional<std::uint32_t> position(std::size_t index) const;
  // The index of the first key whose text is `text`.
  std::optional<std::size_t> find(std::string_view text) const;
  // Whether the live record at a census position has writes; one without is generated whole from its slot.
  bool written(std::uint32_t position) const { return std::ranges::binary_search(writes_->written, position); }

 private:
  const Census* census_;
  std::shared_ptr<const Writes> writes_;
  std::size_t generated_;
};

// The keys of records created at run time, per type.
struct CreatedKeys {
  std::unordered_map<std::string, std::unique_ptr<CreatedList>> lists;

  const CreatedList* find(std::string_view type) const;
  bool contains(std::string_view type, const EntityKey& key) const;
  std::optional<std::uint32_t> position_of(std::string_view type, const EntityKey& key) const;
};

// What the writes change of a type's census: the positions deleted, and those whose records have other writes.
struct CensusWrites {
  RankedBits removed;
  RankedBits written;
};

// The fields that generating part of a record draws: those a caller reads, with every field that the wiring of
// their values reads or changes (see `values::wiring_closure`), in the type's order.
struct Projection {
  std::vector<FieldDef> fields;
};

// One element per key part: the part's field name (only for a key of several parts) and the scalar it holds.
using KeyScalars = std::vector<std::pair<std::optional<std::string>, Scalar>>;

KeyScalars key_scalars(const EntityType& entity);
EntityKey derive_key(std::uint64_t seed, const EntityType& entity, const KeyScalars& scalars, std::uint64_t ordinal,
                     std::int64_t moment);
// Writes the key's parts into the record's key fields, as numbers where the field is numeric.
// With `among`, only the key fields that are among those.
void write_key_fields(const EntityType& entity, const EntityKey& key, json::Object& fields,
                      const std::vector<FieldDef>* among = nullptr);
// A key text as it stands in a link field to a record of `entity`.
json::Value key_value_json(const EntityType& entity, std::string_view text);
// The link to a record of `target` with the key `text`, as a record of the relation keeps it.
json::Value link_value_json(const Relation& relation, const EntityType& target, std::string_view text);

// The key a key text denotes for `type`: split at "/" into at most as many parts as the type's key has, the last
// part keeping any further "/".
EntityKey entity_key_of(const EntityGraph& graph, std::string_view type, std::string_view text);

// The field that holds a relation field's link: the one its carrier names, else the field itself.
std::string_view link_field_of(const FieldDef& field);

// The first field of `child` that links one of its records to one record of `owner`; null when there is none.
const FieldDef* back_field(const EntityType& child, std::string_view owner);

// The to-many relation field whose records a "...count" field of `entity` counts ("ordersCount" beside "orders");
// null for any other field.
const FieldDef* counted_relation(const EntityType& entity, const FieldDef& field);

// Each type's depth: one more than the deepest target of its to-one relations, in dependency order.
std::map<std::string, std::uint32_t> fanout_depths(const EntityGraph& graph);

class EntityStore {
 public:
  // How a thread holds the store's writers off: not at all; by checking that none came between (its read is done
  // again if one did); by sharing the write lock; or as the writer itself.
  enum class Hold : std::uint8_t { None, Checked, Shared, Writing };

  // A scope in which this thread holds the store as `hold`. The lock is taken for `Shared` and `Writing`, except where
  // this thread shares it already (a template field that writes from within a read) or `joins` a read that another
  // thread holds (a part of that read).
  class Holding {
   public:
    Holding(const EntityStore& store, Hold hold, bool joins = false);
    ~Holding();
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;

   private:
    std::unique_lock<std::shared_mutex> exclusive_;
    std::shared_lock<std::shared_mutex> shared_;
  };

  // How this thread holds the store now.
  Hold hold() const;

  // Runs `read` over one state of the writes; see the top of this file. Within a read or a write of this thread it
  // runs as it is.
  template <typename Read>
  std::invoke_result_t<Read&> consistent(Read read) const {
    if (hold() != Hold::None) return read();
    if (const auto mark = quiet()) {
      std::optional<std::invoke_result_t<Read&>> checked;
      {
        const Holding holding(*this, Hold::Checked);
        checked.emplace(read());
      }
      if (unchanged_since(*mark)) return std::move(*checked);
    }
    const Holding holding(*this, Hold::Shared);
    return read();
  }

  // Builds the census of every type; `reserved` holds the keys of created records, which generated records skip.
  EntityStore(std::shared_ptr<const EntityGraph> graph, StoreConfig config,
              const std::map<std::string, std::vector<EntityKey>>& reserved = {});

  const EntityGraph& graph() const { return *graph_; }
  const StoreConfig& config() const { return config_; }

  // The number of live records of a type: generated, plus created, less deleted.
  std::uint64_t count(std::string_view type) const;

  // Null for a type the store has no census of.
  const Census* census(std::string_view type) const;

  // The arrival instant of a record of `type`.
  std::int64_t moment_of(std::string_view type, std::uint64_t ordinal) const;

  // The instant, in epoch seconds, that arrivals count back from and no generated time lies after: the one a world
  // file restored, else the process's.
  std::int64_t anchor() const;

  // The context of values drawn in `scope` for `ordinal` apart from the records of the store: a record made up for a
  // type without records, an operation's or a root field's answer. It views `scope`, which must outlive it.
  values::ValueContext scope_context(std::string_view scope, std::uint64_t ordinal) const;

  // The ordinal of a generated key, or of a created one (after the type's generated ones); none for other keys.
  std::optional<std::uint64_t> ordinal_of(std::string_view type, const EntityKey& key) const;

  // A copy of the keys created for `type`, in creation order, deleted ones included.
  std::vector<EntityKey> created_keys(std::string_view type) const;
  // The created keys of `type` that stand among its live keys outside the census, in creation order.
  std::vector<EntityKey> listed_created(std::string_view type) const;
  // How many keys were created for `type`.
  std::size_t created_count(std::string_view type) const;

  // The layout of the children of `child` among the records of `owner` through `field`, built on first use.
  std::shared_ptr<const Ownership> ownership(std::string_view child, std::string_view owner,
                                             std::string_view field) const;
  // The key of the owner of the generated child at `position`.
  std::optional<EntityKey> owner_key(std::string_view child, std::uint32_t position, std::string_view field,
                                     std::string_view owner) const;

  // The positions of the records of `other` that a record of `type` is grouped with, ascending.
  std::vector<std::uint32_t> membership_positions(std::string_view type, const EntityKey& key,
                                                  std::string_view other) const;
  bool shares_membership(std::string_view type, const EntityKey& key, std::string_view other,
                         const EntityKey& other_key) const;

  // The target type that the record with `ordinal` of `type` uses for a relation field.
  std::string_view chosen_member(std::string_view type, std::uint64_t ordinal, const FieldDef& field,
                                 const Relation& relation) const;

  // The record of `type` under `key`; none for an unknown type or key. With a projection a record without writes
  // holds only the projected fields, links and key fields, each with the value the whole record gives it; a written
  // one holds those, and the rest of its writes as they were written.
  std::optional<Record> get(std::string_view type, const EntityKey& key, const Projection* projection = nullptr) const;
  // The fields of that record.
  std::optional<json::Object> fields_of(std::string_view type, const EntityKey& key,
                                        const Projection* projection = nullptr) const;
  // Calls `read` with the fields of a written record, in place under the lock of their shard, where its writes hold
  // the fields of `projection` as `get` gives them, and answers whether it did. `read` must not reach the store.
  template <typename Read>
  bool read_written(const EntityType& entity, const EntityKey& key, const Projection& projection,
                    const Read& read) const {
    const Shard& shard = shard_of(entity.name, key);
    std::shared_lock lock(shard.lock);
    const Delta* found = shard.find(entity.name, key);
    if (!found || !holds_projection(entity, *found, projection)) return false;
    read(found->fields);
    return true;
  }
  // The generated fields of a record: values, links, counts, key fields, then wiring.
  // `known` is the key's slot when the caller has it already.
  std::optional<json::Object> base_fields(const EntityType& entity, const EntityKey& key,
                                          const Projection* projection = nullptr, const Slot* known = nullptr) const;
  // Values for `fields`, which need not be fields of the type, drawn for the record under `key` as its own fields
  // are drawn: the same at every read. None for a key that is neither generated nor created.
  std::optional<json::Object> drawn_fields(const EntityType& entity, const EntityKey& key,
                                           const std::vector<FieldDef>& fields) const;
  // The live keys of a type: generated ones in position order, then created ones in creation order.
  std::vector<EntityKey> keys(std::string_view type) const;
  // The same keys without a copy of the census's.
  LiveKeys live_keys(std::string_view type) const;
  // The number of those keys, and the ones at [first, end) of them, found without reading the others.
  std::pair<std::uint64_t, std::vector<EntityKey>> live_keys_between(std::string_view type, std::uint64_t first,
                                                                     std::uint64_t end) const;
  // The one of those keys at `pick` modulo their number, found alone; none when there are none.
  std::optional<EntityKey> picked_live_key(std::string_view type, std::uint64_t pick) const;
  // The index among those keys of the key whose text is `text`.
  std::optional<std::uint64_t> live_index_of(std::string_view type, std::string_view text) const;
  // Fills each "...count" field of `among` that matches a to-many relation with the number of live records that
  // `related` reaches through it; with `present_only`, only those that `fields` holds already.
  // `known` is the key's slot when the caller has it already.
  void write_counts(const EntityType& entity, const EntityKey& key, json::Object& fields,
                    std::span<const FieldDef> among, bool present_only = false, const Slot* known = nullptr) const;

  // The single write path: creates, updates, replaces or deletes one record (and its dependents under cascade).
  Result<Written> apply(std::string_view type, Mutation mutation);
  // Marks a record deleted; deleting a deleted record again counts once.
  void tombstone(std::string_view type, const EntityKey& key);
  // The live records that cannot live without (type, key): those that link to it through a required to-one relation.
  std::vector<std::pair<std::string, EntityKey>> dependents_of(std::string_view type, const EntityKey& key) const;

  // Whether the record was deleted: a tombstone lies over it, or it was created and its entry is gone.
  bool is_tombstoned(std::string_view type, const EntityKey& key) const;
  // Whether the delta layer holds any entry, a tombstone included, for the record.
  bool is_written(std::string_view type, const EntityKey& key) const;
  std::optional<Delta> delta_of(std::string_view type, const EntityKey& key) const;
  // How many records were created at run time.
  std::uint64_t created_count() const { return next_created_.load(std::memory_order_relaxed); }
  // The clock that a lagging replica reads: it moves on with every creation and every record's first write, and a
  // deleted created record, whose entry goes, does not set it back.
  std::uint64_t write_clock() const;
  // The index of a created key among its type's created keys; none for any other key.
  std::optional<std::uint32_t> created_position(std::string_view type, const EntityKey& key) const;
  // Tombstones written over live records of a type.
  std::uint64_t removed(std::string_view type) const;

  // A copy of every write. Not one atomic view: callers that need one hold off writers.
  DeltaSnapshot export_delta() const;
  // The number of records that hold writes, without copying them: a created record that was deleted holds none.
  std::size_t written_count() const;
  // Lays a carried-over write into the delta layer as it is, with no check. This and `restore_created` fill a store
  // that no other thread reads yet, and so take no turn of the writers.
  void restore(std::string_view type, const EntityKey& key, Delta delta);
  // Takes over the created keys and the creation counter of a snapshot.
  void restore_created(std::map<std::string, std::vector<EntityKey>> created, std::uint64_t next_created);
  // Drops every write: delta entries, created keys, removal counts and the creation counter.
  void clear_writes();

  // The record a to-one relation field of (type, key) points to. A written record that holds its link field is
  // judged by that value alone (null, or naming no record, is no link); any other record links its generated owner.
  std::optional<std::pair<std::string, EntityKey>> link_key(std::string_view type, const EntityKey& key,
                                                            const FieldDef& field, const Relation& relation) const;
  // The live record that `link_key` names.
  std::optional<Record> relation_target(std::string_view type, const EntityKey& key, const FieldDef& field,
                                        const Relation& relation) const;
  // The records reached from (type, key) through the relation field `field`, filtered, sorted and paged. Fails only
  // for an unknown type or field, or a field that is no relation.
  Result<PageResult> related(std::string_view type, const EntityKey& key, std::string_view field,
                             const Selection& selection) const;

  // Normalises the to-one links of an incoming body of `type`: a nested record or a "{field}Id" / "{field}_id"
  // member becomes the link value under the link field.
  void read_links(const EntityType& type, json::Object& body) const;
  // Fills the to-one link fields of a record; `derive` says whether the record at `position` has generated owners.
  void write_links(const EntityType& type, std::uint64_t ordinal, bool derive, std::uint32_t position,
                   json::Object& fields) const;

 private:
  // The writes begun so far, when none is under way.
  std::optional<std::uint64_t> quiet() const;
  // Whether no write has begun since `quiet` answered `mark`.
  bool unchanged_since(std::uint64_t mark) const;
  // A write's turn: the write lock, and the count of writes begun and ended.
  class Writing {
   public:
    explicit Writing(EntityStore& store);
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

   private:
    Holding holding_;
    EntityStore& store_;
  };
  std::optional<json::Object> materialise(const EntityType& entity, const EntityKey& key,
                                          const Projection* projection) const;
  // Whether `delta` holds the fields of `projection` as a read gives them: no deletion, nothing of the generated
  // record under it, no count to recount.
  bool holds_projection(const EntityType& entity, const Delta& delta, const Projection& projection) const;
  LiveKeys read_live_keys(std::string_view type) const;
  Result<PageResult> read_related(std::string_view type, const EntityKey& key, std::string_view field,
                                  const Selection& selection) const;

  // How the values of the record with `ordinal` are drawn; a generated record (`slot`) takes its owner's place.
  struct TypeFacts;
  values::ValueContext value_context(const EntityType& entity, std::uint64_t ordinal, const Slot* slot,
                                     const TypeFacts& facts) const;
  // `moment_of` with the type's arrival scopes worked out.
  std::int64_t moment_at(const clock::ArrivalScopes& scopes, std::uint64_t ordinal) const;

  std::shared_ptr<const EntityGraph> graph_;
  StoreConfig config_;
  std::unordered_map<std::string, Census, support::StringHash, std::equal_to<>> census_;

  // What every read of a record of a type needs, worked out once.
  struct TypeFacts {
    std::vector<std::string> fixed;  // The key fields and link fields, which wiring leaves as they are.
    std::uint64_t place_scope = 0;   // The hash of the scope that draws a record's place.
    // Each "...count" field that counts the records of a to-many relation, with that relation's field.
    std::vector<std::pair<std::string, const FieldDef*>> counts;
    std::vector<const FieldDef*> owners;  // The relations to one record, which may place a record with its owner.
    std::vector<std::string> links;       // Their link fields, each once.
    clock::ArrivalScopes arrival;
    // The key, link and count fields whose writing can change what wiring gives a record, and what writes each:
    // key fields reach the whole record and the parts that generate them, count fields the parts that generate
    // them, links every part. A key field that no field declares reaches every part, as a link does.
    enum class Writer { Key, Link, Count };
    std::vector<std::pair<std::string, Writer>> rewiring;
  };
  // Whether writing the key, link and count fields of a record generated with `generated` can change what wiring
  // gives it.
  static bool rewired_by_writes(const TypeFacts& facts, const std::vector<FieldDef>& generated, bool whole);
  support::StringMap<TypeFacts> facts_;
  const TypeFacts& facts_of(std::string_view type) const;

  std::shared_ptr<const Membership> membership(std::string_view first, std::string_view second) const;
  // Appends the live records of `member` grouped with (type, key).
  void members_of(const EntityType& member, std::string_view type, const EntityKey& key,
                  std::vector<Record>& records) const;
  // Appends the live records of `child` that (type, key) owns: generated ones in census order, then written ones.
  void children_of(const EntityType& child, std::string_view type, const EntityKey& key,
                   std::vector<Record>& records) const;
  // Where a key stands in `keys` (type): generated keys by position, created ones after them.
  std::uint64_t rank_of(std::string_view type, const EntityKey& key) const;

  // The written records of `type` whose written `link` field holds `text`.
  std::vector<EntityKey> written_linking(std::string_view type, std::string_view link, std::string_view text) const;
  // How a record's entry stands towards its link field `link`.
  enum class LinkState : std::uint8_t { Unwritten, Deleted, Holds, Lacks };
  LinkState link_state(std::string_view type, const EntityKey& key, std::string_view link) const;
  // A record that links to another, and the field it links through.
  struct Linker {
    std::string type;
    EntityKey key;
    const FieldDef* field = nullptr;
  };
  // The live records that link to (type, key) through a to-one relation; with `required`, only through one whose
  // link may not be empty, else only through the others.
  std::vector<Linker> linkers_of(std::string_view type, const EntityKey& key, bool required) const;
  // Empties the link of a record that outlives the record it linked to.
  void clear_link(const Linker& linker);
  Result<Written> create(const EntityType& entity, json::Value body);
  Result<Written> patch(const EntityType& entity, const EntityKey& key, json::Value body, bool replace);
  Result<Written> remove(const EntityType& entity, const EntityKey& key);
  void put(std::string_view type, const EntityKey& key, Delta delta);
  // `tombstone` within a write's turn.
  void mark_deleted(std::string_view type, const EntityKey& key);
  // Drops the entry of a record that the census bits and the link index hold nothing of.
  void erase_entry(std::string_view type, const EntityKey& key);
  // Keeps the census bits and the index of written links true to the entry of (type, key), which changed from
  // `before` to `after` (null for no entry).
  void index_entry(std::string_view type, const EntityKey& key, const Delta* before, const Delta* after);
  // The list of created keys of `entity`, made on first need; under the created lock.
  CreatedList& created_list(const EntityType& entity, std::int64_t anchor);

  struct Shard {
    mutable std::shared_mutex lock;
    std::unordered_map<std::string, std::unordered_map<EntityKey, Delta, EntityKeyHash>> entries;

    // The entry of (type, key), or null; the caller holds `lock`.
    const Delta* find(const std::string& type, const EntityKey& key) const;
  };
  static constexpr std::size_t kShards = 16;
  mutable std::array<Shard, kShards> delta_;
  Shard& shard_of(std::string_view type, const EntityKey& key) const;
  // How written children of `child` change the count of `owner`'s children in [first, end) of `layout`.
  std::int64_t written_children(const EntityType& child, const FieldDef* back, const Ownership& layout,
                                std::uint32_t first, std::uint32_t end, const EntityKey& owner) const;

  mutable std::shared_mutex write_lock_;
  std::atomic<std::uint64_t> writes_begun_ = 0;
  std::atomic<std::uint64_t> writes_ended_ = 0;

  // Moves on after every change of the writes, so that what was read of them at one value still holds.
  std::atomic<std::uint64_t> writes_version_ = 0;
  // False only while no write of any type is held, which spares reads the search for written children.
  std::atomic<bool> any_writes_ = false;
  void written();
  // Per type, the writes its live keys read, and the version they were read at.
  mutable std::mutex live_lock_;
  mutable support::StringMap<std::pair<std::uint64_t, std::shared_ptr<const LiveKeys::Writes>>> live_;
  // Per type, the census positions that writes change, kept with every write.
  mutable std::shared_mutex census_writes_lock_;
  support::StringMap<CensusWrites> census_writes_;
  // Per type and link field, the written records whose link field holds each key text, so that the records linking
  // to one are found without reading every write.
  using LinkIndex = support::StringMap<support::StringMap<std::vector<EntityKey>>>;
  mutable std::shared_mutex links_lock_;
  support::StringMap<LinkIndex> links_;

  mutable std::shared_mutex removed_lock_;
  std::unordered_map<std::string, std::uint64_t> removed_;

  mutable std::shared_mutex created_lock_;
  CreatedKeys created_;
  std::atomic<std::uint64_t> next_created_ = 0;
  // Entries dropped since the writes were last cleared: those of created records deleted again.
  std::atomic<std::uint64_t> dropped_entries_ = 0;

  using OwnershipKey = std::tuple<std::string, std::string, std::string>;
  mutable std::shared_mutex ownerships_lock_;
  mutable std::map<OwnershipKey, std::shared_ptr<const Ownership>, std::less<>> ownerships_;

  mutable std::shared_mutex memberships_lock_;
  mutable std::map<std::pair<std::string, std::string>, std::shared_ptr<const Membership>, std::less<>> memberships_;
};

}  // namespace tarnwhisk::core::world
