/*
 * Builds the simulated world out of its schema sources and settings and swaps it in whole. A
 * change of sources copies them into a draft, edits the draft and hands it to `apply`, which
 * composes the graph, builds a store, lays the carried writes over it and installs the result.
 * Mutations and resets go through `on_live_store` instead, which changes the live store in place
 * and counts the write. `checkpoint`, `roll_back`, `fork` and `adopt` compare that count to decide
 * between reusing a store and rebuilding one. Reads take a shared pointer to the store or graph
 * and need no writer lock, whereas whatever touches the anchor, the consulted path or the held
 * writes must hold it.
 */
#include "core/world/world.h"

#include <algorithm>
#include <ranges>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "core/world/generate.h"
#include "core/world/world_file.h"
#include "fake_data/datetime.h"
#include "fake_data/rng.h"
#include "support/files.h"

namespace tarnwhisk::core::world {
namespace {

// Whether `path` ends with the components of `suffix`: specs/api/users.yaml ends with api/users.yaml, not with
// sers.yaml.
bool ends_with_components(const std::filesystem::path& path, std::string_view suffix) {
  const std::filesystem::path tail{std::string(suffix)};
  std::vector<std::filesystem::path> whole(path.begin(), path.end());
  std::vector<std::filesystem::path> end(tail.begin(), tail.end());
  // A trailing slash gives an empty last component, so `specs/api/` would otherwise never match a
  // path ending in `specs/api`. A suffix without components matches nothing, where a bare
  // comparison would match every path.
  std::erase(whole, std::filesystem::path{});
  std::erase(end, std::filesystem::path{});
  if (end.empty() || end.size() > whole.size()) return false;
  return std::equal(end.rbegin(), end.rend(), whole.rbegin());
}

// Refuses a text field whose minimum length no generated text may reach.
Result<void> check_lengths(const std::vector<FieldDef>& fields, std::string_view owner) {
  for (const FieldDef& field : fields) {
    // Unwraps lists down to their innermost element, so a list of lists of strings is checked as
    // the string it finally holds.
    const ValueSpec* spec = &field.spec;
    while (const auto* list = std::get_if<ValueSpec::List>(&spec->form)) spec = &*list->element;
    if (const auto* scalar = std::get_if<Scalar>(&spec->form)) {
      TRY(values::check_min_length(scalar->constraints, fmt::format("{}.{}", owner, field.name)));
    } else if (const auto* object = std::get_if<ValueSpec::Object>(&spec->form)) {
      // The owner grows with the nesting, so that a refusal names the whole way to the field, as
      // in `User.address.street`.
      TRY(check_lengths(object->fields, fmt::format("{}.{}", owner, field.name)));
    }
  }
  return {};
}

// Keys compared through their addresses, so that a set of them copies none.
struct KeyAddressHash {
  // Hash and equality both look through the pointer, so a key from a delta entry finds an equal
  // key stored at another address.
  std::size_t operator()(const EntityKey* key) const { return EntityKeyHash{}(*key); }
};
struct KeyAddressEqual {
  bool operator()(const EntityKey* a, const EntityKey* b) const { return *a == *b; }
};

// The order of an export: by type, then key.
bool by_record(const DeltaEntry& a, const DeltaEntry& b) {
  // The delta itself is left out of the comparison. Two entries for one record therefore count as
  // equal, which `all_writes` relies on to find a live write that replaces a held one.
  return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
}

Result<void> check_lengths(const EntityGraph& graph) {
  for (const EntityType& type : graph.types) TRY(check_lengths(type.fields, type.name));
  return {};
}

}  // namespace

std::uint64_t Settings::effective_seed() const {
  // Tests whether a seed is set, not its value: a configured seed of 0 wins over the process-wide
  // one.
  if (seed) return *seed;
  return fake_data::global_seed().value_or(0);
}

StoreConfig Settings::to_store_config(std::optional<std::int64_t> anchor) const {
  return StoreConfig{
      .count = count,
      .counts = counts,
      .seed = effective_seed(),
      .scale = scale.value_or(1.0),
      .anchor = anchor,
      .cascade = cascade_delete.value_or(true),
  };
}

std::string_view Binding::protocol() const {
  // `resolve_schema` compares these names with the protocol it is asked for, so the two must stay
  // in step. Another alternative in the variant would be reported as "rest" until it gets a case
  // here.
  return std::holds_alternative<GraphQl>(form) ? std::string_view("graphql") : std::string_view("rest");
}

EntityGraph compose(const std::vector<std::pair<std::filesystem::path, EntityGraph>>& graphs, const RuleMap& rules,
                    std::vector<RejectedRule>& rejected) {
  EntityGraph composed;
  for (const auto& [path, graph] : graphs) {
    for (const EntityType& type : graph.types) {
      const auto found = composed.index.find(type.name);
      // The first source to define a type fixes its place in the composed graph, so the order of
      // `graphs` matters and has to survive a reload of one of them.
      if (found != composed.index.end()) {
        composed.types[found->second].absorb(type);
      } else {
        composed.insert(type);
      }
    }
  }
  // The rules come after the last merge, so that they are applied to the types as all sources
  // together define them.
  rejected = overrides::apply(composed, rules);
  return composed;
}

std::string list_paths(const std::vector<LoadedSchema>& candidates) {
  // The result is appended directly to an error message, hence the leading space below and nothing
  // at all when there is no candidate.
  if (candidates.empty()) return {};
  std::string joined;
  for (const LoadedSchema& schema : candidates) {
    if (!joined.empty()) joined += ", ";
    joined += schema.path.string();
  }
  return fmt::format(" (loaded: {})", joined);
}

json::Value record_json(Record record) { return json::Value(std::move(record.fields)); }

// `graph_` is declared before `store_` and so is initialised first; the store is built over it.
// Swapping the two members in the class would pass an unset pointer here.
World::World()
    : graph_(std::make_shared<const EntityGraph>()),
      store_(std::make_shared<EntityStore>(graph_, Settings{}.to_store_config())) {}

std::shared_ptr<World> global_world() {
  // Never destroyed: the world is saved at `exit`, and worker threads may still reach it then.
  static const auto* const world = new std::shared_ptr<World>(std::make_shared<World>());
  return *world;
}

Result<void> World::configure(WorldSettings given, const std::filesystem::path& source,
                              std::vector<SchemaSource> schemas) {
  const auto refuse_count = [](std::uint64_t count) -> Result<void> {
    if (count > kMaxRecordsPerType) {
      return fail("the world cannot hold {} records of one type (at most {})", count, kMaxRecordsPerType);
    }
    return {};
  };
  // The limits are checked before the lock is taken or a draft made, so an excessive count is
  // refused without touching the world.
  if (given.count) TRY(refuse_count(*given.count));
  for (const auto& [type, count] : given.counts) TRY(refuse_count(count));

  std::scoped_lock writer(writer_);
  Draft next = draft();
  Settings& settings = next.settings;
  if (given.seed) {
    // Only a different value from a different file is a conflict. If a.yaml set 7, then b.yaml
    // setting 9 is refused, b.yaml setting 7 is accepted and becomes the source, and a.yaml itself
    // may change its 7 to 9 on a reload.
    if (settings.seed && settings.seed_source && *settings.seed != *given.seed && *settings.seed_source != source) {
      return fail("the world has one seed: {} sets {}, {} sets {}", settings.seed_source->string(), *settings.seed,
                  source.string(), *given.seed);
    }
    settings.seed = given.seed;
    settings.seed_source = source;
  }
  if (given.count) {
    if (settings.count && settings.count_source && *settings.count != *given.count &&
        *settings.count_source != source) {
      return fail("the world has one default count: {} sets {}, {} sets {}", settings.count_source->string(),
                  *settings.count, source.string(), *given.count);
    }
    settings.count = given.count;
    settings.count_source = source;
  }
  if (given.scale) settings.scale = given.scale;
  // Counts merge type by type: a later collection replaces the count of a type it names and leaves
  // the other types' counts alone. Rules merge by key in the same way.
  for (auto& [type, count] : given.counts) settings.counts.insert_or_assign(type, count);
  for (auto& [key, rule] : given.rules) settings.rules.insert_or_assign(key, std::move(rule));
  if (given.cascade_delete) settings.cascade_delete = given.cascade_delete;
  if (given.persistence) settings.persistence = std::move(given.persistence);
  if (given.viewer) settings.viewer = std::move(given.viewer);
  for (SchemaSource& schema : schemas) add_to(next, std::move(schema));
  // Up to here only the draft has changed, so each earlier return leaves the world untouched. The
  // conflicts that `apply` answers are dropped; `add_schema` and `rebuild` pass theirs on.
  TRY(apply(std::move(next)));
  return {};
}

Result<std::vector<DeltaConflict>> World::add_schema(const std::filesystem::path& path, Binding binding,
                                                     EntityGraph graph) {
  std::scoped_lock writer(writer_);
  Draft next = draft();
  add_to(next, {path, std::move(binding), std::move(graph)});
  return apply(std::move(next));
}

void World::add_to(Draft& draft, SchemaSource schema) {
  const std::filesystem::path& path = schema.path;
  std::vector<std::string> types;
  types.reserve(schema.graph.types.size());
  // The names are copied out now because the graph is moved away further down. `path` refers into
  // `schema`, whose path must therefore not be moved from in this function.
  for (const EntityType& type : schema.graph.types) types.push_back(type.name);
  LoadedSchema loaded{path, std::move(schema.binding), std::move(types)};
  // Replacing in place keeps the schema's position, on which the choice in `resolve_schema`
  // depends when several paths match a selector.
  if (const auto same = std::ranges::find(draft.schemas, path, &LoadedSchema::path); same != draft.schemas.end()) {
    *same = std::move(loaded);
  } else {
    draft.schemas.push_back(std::move(loaded));
  }
  const auto same = std::ranges::find(draft.graphs, path, &std::pair<std::filesystem::path, EntityGraph>::first);
  if (same == draft.graphs.end()) {
    draft.graphs.emplace_back(path, std::move(schema.graph));
  } else if (path == std::filesystem::path(kEmbeddedSource)) {
    // Embedded schemas share one source name, so replacing the graph would lose the types handed
    // over earlier. A type already there absorbs the new definition, and others are added.
    for (EntityType& type : schema.graph.types) {
      const auto found = same->second.index.find(type.name);
      if (found != same->second.index.end()) {
        same->second.types[found->second].absorb(type);
      } else {
        same->second.insert(std::move(type));
      }
    }
  } else {
    // A file read again replaces its earlier graph whole, so types that its document no longer
    // defines disappear from this source.
    same->second = std::move(schema.graph);
  }
}

Result<std::vector<DeltaConflict>> World::rebuild() {
  std::scoped_lock writer(writer_);
  return apply(draft());
}

// Each part is copied under its own lock, one after another. The parts belong together only
// because the callers hold the writer lock, which keeps a swap from falling in between.
World::Draft World::draft() const {
  Draft draft;
  {
    std::shared_lock lock(settings_lock_);
    draft.settings = settings_;
  }
  {
    std::shared_lock lock(graphs_lock_);
    draft.graphs = graphs_;
  }
  {
    std::shared_lock lock(schemas_lock_);
    draft.schemas = schemas_;
  }
  return draft;
}

Result<std::vector<DeltaConflict>> World::apply(Draft draft) {
  std::vector<RejectedRule> rejected;
  auto graph = std::make_shared<const EntityGraph>(compose(draft.graphs, draft.settings.rules, rejected));
  TRY(check_lengths(*graph));
  // Held writes are carried along with the live ones, which gives each of them another chance to
  // find its record in the new store.
  DeltaSnapshot carried = all_writes();
  std::optional<std::int64_t> anchor = anchor_;
  std::optional<std::filesystem::path> consulted = consulted_;
  // The file is read only when there is nothing to carry, so restored writes never mix with live
  // or held ones. When writes are carried, `consulted` keeps its earlier value, and `save` then
  // leaves an existing file at a newly configured path alone.
  if (carried.entries.empty() && draft.settings.persistence) {
    const std::filesystem::path& path = *draft.settings.persistence;
    auto restored = read_world_state(path, draft.settings.effective_seed());
    if (!restored) {
      // A file that fails to load is never written over.
      if (consulted_ == path) consulted_.reset();
      return Failure(std::move(restored).error());
    }
    // An empty answer carries nothing over, yet the path still counts as consulted below. A file
    // without an anchor leaves the current anchor in force.
    if (*restored) {
      carried = std::move((*restored)->delta);
      if ((*restored)->anchor) anchor = (*restored)->anchor;
    }
    consulted = path;
  }
  // Made only after the restore, since the file may have supplied the anchor.
  const StoreConfig config = draft.settings.to_store_config(anchor);

  auto store = std::make_shared<EntityStore>(graph, config, carried.created);
  std::vector<DeltaConflict> conflicts;
  std::vector<DeltaEntry> held;
  // True when the new store's census has a slot for the key. A type without a census has no
  // generated records.
  const auto generated = [&](const std::string& type, const EntityKey& key) {
    const Census* census = store->census(type);
    return census && census->slot(key);
  };
  // Hashed, so that laying many tombstones over many created records stays linear.
  std::unordered_map<std::string_view, std::unordered_set<const EntityKey*, KeyAddressHash, KeyAddressEqual>> made;
  // The sets hold addresses of keys inside `carried.created`, and the map's names are views into
  // it. It must stay unmoved and unchanged until the loop over the entries is done.
  for (const auto& [type, keys] : carried.created) {
    auto& listed = made[type];
    for (const EntityKey& key : keys) listed.insert(&key);
  }
  const auto created = [&](const std::string& type, const EntityKey& key) {
    const auto listed = made.find(type);
    return listed != made.end() && listed->second.contains(&key);
  };
  for (auto& entry : carried.entries) {
    auto& [type, key, delta] = entry;
    // A write to a type that is not loaded yet waits for it in the delta layer.
    const bool known = graph->contains(type);
    switch (delta.form) {
      case Delta::Form::Patched:
      case Delta::Form::Replaced:
        // A patch or replacement needs a generated record beneath it. If a type's count drops from
        // 10 to 5, a patch of a record that is gone is reported and held, and a later rebuild with
        // 10 lays it again.
        if (known && !generated(type, key)) {
          conflicts.push_back({type, key, kMissingRecordReason});
          held.push_back(std::move(entry));
          continue;
        }
        break;
      case Delta::Form::Tombstone:
        // A tombstone may also cover a created record, so both sources of records are asked. One
        // that finds neither is held like a patch but not reported as a conflict.
        if (known && !created(type, key) && !generated(type, key)) {
          held.push_back(std::move(entry));
          continue;
        }
        break;
      // A created record brings its own content and needs nothing beneath it.
      case Delta::Form::Created: break;
    }
    store->restore(type, key, std::move(delta));
  }
  // Moves the created keys away, which leaves the addresses in `made` unusable. It has to follow
  // the loop.
  store->restore_created(std::move(carried.created), carried.next_created);
  std::ranges::sort(held, by_record);

  {
    // The locks are taken together, so that no reader sees a part of the new state while another
    // part is still being swapped. `std::scoped_lock` acquires them without risking a deadlock,
    // whatever order other code uses.
    std::scoped_lock locks(settings_lock_, graphs_lock_, schemas_lock_, graph_lock_, rejected_lock_, store_lock_);
    settings_ = std::move(draft.settings);
    graphs_ = std::move(draft.graphs);
    schemas_ = std::move(draft.schemas);
    graph_ = std::move(graph);
    rejected_ = std::move(rejected);
    store_ = std::move(store);
  }
  // These members have no reader lock of their own; the writer lock held by the caller guards
  // them.
  anchor_ = anchor;
  consulted_ = std::move(consulted);
  held_ = std::move(held);
  return conflicts;
}

DeltaSnapshot World::all_writes() const {
  DeltaSnapshot writes = snapshot()->export_delta();
  if (held_.empty()) return writes;
  // The search covers only the exported entries, which are sorted, and not the held ones appended
  // behind them. With live keys 1 and 3 and held keys 1 and 2, the held 1 is dropped, 2 is
  // appended, and the final sort gives 1, 2, 3.
  const std::size_t live = writes.entries.size();
  for (const DeltaEntry& entry : held_) {
    // Fetched anew each time, because an append may move the vector's storage.
    const auto begin = writes.entries.begin();
    if (!std::binary_search(begin, begin + static_cast<std::ptrdiff_t>(live), entry, by_record)) {
      writes.entries.push_back(entry);
    }
  }
  std::ranges::sort(writes.entries, by_record);
  return writes;
}

Result<bool> World::save() {
  std::scoped_lock writer(writer_);
  const Settings settings = this->settings();
  if (!settings.persistence) return false;
  const std::filesystem::path& path = *settings.persistence;
  // Only a file this world read, or found missing, is written over.
  if (consulted_ != path && support::path_exists(path)) return false;
  // The writer lock keeps the store from being swapped, so the seed and anchor read here belong to
  // the same store as the writes. The seed comes from the store's own configuration, since
  // `effective_seed` could consult a process-wide seed that differs by now.
  const auto store = snapshot();
  const PersistedWorld world{
      .seed = store->config().seed,
      .delta = all_writes(),
      .anchor = store->anchor(),
  };
  // A bare file name has no parent, and there is then no directory to create.
  if (path.has_parent_path()) {
    if (auto made = support::create_directories(path.parent_path()); !made) {
      return fail("writing world state to `{}`: {}", path.string(), made.error().text());
    }
  }
  if (auto written = support::replace_file(path, world_file_text(world)); !written) {
    return fail("writing world state to `{}`: {}", path.string(), written.error().text());
  }
  return true;
}

Result<LoadedSchema> World::resolve_schema(std::string_view protocol, std::optional<std::string_view> selector,
                                           std::string_view mock_id) const {
  std::shared_lock lock(schemas_lock_);
  std::vector<LoadedSchema> candidates;
  for (const LoadedSchema& schema : schemas_) {
    if (schema.binding.protocol() == protocol) candidates.push_back(schema);
  }
  // Without a selector there must be exactly one candidate. With one, the first match in load
  // order is returned.
  if (!selector) {
    if (candidates.empty()) {
      return fail("mock `{0}`: `serve: {1}` needs a {1} schema in the world; add one under `world.schemas`", mock_id,
                  protocol);
    }
    if (candidates.size() > 1) {
      return fail(
          "mock `{0}`: `serve: {1}` matches {2} schemas{3}. Name one with `serve: {{ protocol: {1}, schema: "
          "<path> }}`",
          mock_id, protocol, candidates.size(), list_paths(candidates));
    }
    return candidates.front();
  }
  for (const LoadedSchema& schema : candidates) {
    if (ends_with_components(schema.path, *selector)) return schema;
  }
  return fail("mock `{}`: no {} schema matching `{}` is loaded into the world{}", mock_id, protocol, *selector,
              list_paths(candidates));
}

std::vector<RejectedRule> World::rejected_overrides() const {
  std::shared_lock lock(rejected_lock_);
  return rejected_;
}

std::optional<std::string> World::viewer() const {
  std::shared_lock lock(settings_lock_);
  return settings_.viewer;
}

std::shared_ptr<EntityStore> World::store() const { return snapshot(); }

std::shared_ptr<EntityStore> World::snapshot() const {
  // The lock covers only the copying of the pointer. The caller's copy keeps its store alive after
  // a rebuild has put another in its place.
  std::shared_lock lock(store_lock_);
  return store_;
}

std::shared_ptr<const EntityGraph> World::graph() const {
  std::shared_lock lock(graph_lock_);
  return graph_;
}

Settings World::settings() const {
  std::shared_lock lock(settings_lock_);
  return settings_;
}

std::vector<LoadedSchema> World::schemas() const {
  std::shared_lock lock(schemas_lock_);
  return schemas_;
}

EntityKey World::entity_key(std::string_view type, std::string_view text) const {
  // Reads the key by the graph the store was built over, not by `graph_`. The temporary snapshot
  // lives until the call returns.
  return entity_key_of(snapshot()->graph(), type, text);
}

std::optional<json::Value> World::get(std::string_view type, std::string_view key) const {
  const EntityKey entity_key = this->entity_key(type, key);
  auto record = snapshot()->get(type, entity_key);
  if (!record) return std::nullopt;
  return record_json(std::move(*record));
}

Result<EntityPage> World::list(std::string_view type, const EntityQuery& query,
                               const std::function<bool()>* abandoned) const {
  // A single snapshot serves the whole call, so the records, total and page flags describe the
  // same store.
  const auto store = snapshot();
  PageResult page = TRY(world::list(*store, type, query.to_selection(), abandoned));
  EntityPage result{.total = page.total, .has_next = page.has_next, .has_previous = page.has_previous};
  result.records.reserve(page.records.size());
  for (Record& record : page.records) result.records.push_back(record_json(std::move(record)));
  return result;
}

std::uint64_t World::count(std::string_view type) const { return snapshot()->count(type); }

std::vector<std::string> World::entities() const {
  const auto graph = this->graph();
  std::vector<std::string> names;
  names.reserve(graph->types.size());
  for (const EntityType& type : graph->types) names.push_back(type.name);
  return names;
}

World::Checkpoint World::checkpoint() const {
  // The writer lock makes all parts come from one moment. The store is shared and not copied, so
  // the write count is kept beside it to tell whether anything was written since.
  std::scoped_lock writer(writer_);
  Checkpoint checkpoint;
  checkpoint.draft = draft();
  checkpoint.graph = graph();
  checkpoint.store = snapshot();
  checkpoint.rejected = rejected_overrides();
  checkpoint.anchor = anchor_;
  checkpoint.consulted = consulted_;
  checkpoint.held = held_;
  checkpoint.writes = writes_;
  return checkpoint;
}

void World::roll_back(Checkpoint checkpoint) {
  std::scoped_lock writer(writer_);
  // The sources of then built a store once, so building one again over the live writes cannot fail for them.
  if (writes_ != checkpoint.writes && apply(checkpoint.draft)) return;
  install(std::move(checkpoint));
}

// Takes no writer lock, as no other thread can reach the object yet. The fork's own `writes_`
// starts at 0; `forked_at_` holds the count of the world it came from.
World::World(Checkpoint state, std::uint64_t forked_at) : forked_at_(forked_at) { install(std::move(state)); }

std::shared_ptr<World> World::fork() const {
  Checkpoint state = checkpoint();
  // Read before the state is moved. The constructor is private, which rules out `std::make_shared`
  // below.
  const std::uint64_t forked_at = state.writes;
  return std::shared_ptr<World>(new World(std::move(state), forked_at));
}

Result<void> World::adopt(const World& fork) {
  // The fork's writer lock is released again before this world's is taken, so this function never
  // holds both.
  Checkpoint state = fork.checkpoint();
  std::scoped_lock writer(writer_);
  // If the fork was taken at count 12 and the count is still 12, its store is installed as it is.
  // At 13 a write came in meanwhile, and a rebuild over the fork's sources carries it over.
  if (writes_ != fork.forked_at_) {
    TRY(apply(std::move(state.draft)));
    return {};
  }
  install(std::move(state));
  return {};
}

// Expects the writer lock, except from the constructor. `writes_` is deliberately not restored: it
// only counts upward, so that checkpoints and forks taken earlier still compare correctly.
void World::install(Checkpoint state) {
  {
    std::scoped_lock locks(settings_lock_, graphs_lock_, schemas_lock_, graph_lock_, rejected_lock_, store_lock_);
    settings_ = std::move(state.draft.settings);
    graphs_ = std::move(state.draft.graphs);
    schemas_ = std::move(state.draft.schemas);
    graph_ = std::move(state.graph);
    rejected_ = std::move(state.rejected);
    store_ = std::move(state.store);
  }
  anchor_ = state.anchor;
  consulted_ = std::move(state.consulted);
  held_ = std::move(state.held);
}

template <typename Write>
auto World::on_live_store(Write write) {
  for (;;) {
    // Declared before `turn`, so it is destroyed after it and the store outlives the hold on it. A
    // retry releases both the turn and the writer lock before it takes the next snapshot.
    const auto store = snapshot();
    // The store's turn comes first: a read that holds its writers off may write from within (a template field), and
    // takes the writer lock then.
    const EntityStore::Holding turn(*store, EntityStore::Hold::Writing);
    std::scoped_lock writer(writer_);
    // A rebuild may have put another store in its place meanwhile.
    if (store != snapshot()) continue;
    // Counted before the write runs, so even a refused write makes a later `roll_back` or `adopt`
    // rebuild.
    ++writes_;
    return write(*store);
  }
}

Result<json::Value> World::write(std::string_view type, Mutation mutation, bool creation) {
  // Moving the mutation inside the lambda is sound because `on_live_store` calls it once, after
  // its retries are over.
  Written written = TRY(on_live_store([&](EntityStore& store) { return store.apply(type, std::move(mutation)); }));
  if (creation) {
    if (auto* created = std::get_if<Written::Created>(&written.form)) return record_json(std::move(created->record));
  } else if (auto* updated = std::get_if<Written::Updated>(&written.form)) {
    return record_json(std::move(updated->record));
  }
  const std::string_view got = std::holds_alternative<Written::Created>(written.form)   ? "Created"
                               : std::holds_alternative<Written::Updated>(written.form) ? "Updated"
                                                                                        : "Removed";
  return fail("expected {}, got {}", creation ? "a creation" : "an update", got);
}

Result<json::Value> World::create(std::string_view type, json::Value body) {
  return write(type, Mutation{Mutation::Create{std::move(body)}}, true);
}

Result<json::Value> World::update(std::string_view type, std::string_view key, json::Value patch) {
  EntityKey entity_key = this->entity_key(type, key);
  return write(type, Mutation{Mutation::Update{std::move(entity_key), std::move(patch)}}, false);
}

Result<json::Value> World::replace(std::string_view type, std::string_view key, json::Value body) {
  EntityKey entity_key = this->entity_key(type, key);
  return write(type, Mutation{Mutation::Replace{std::move(entity_key), std::move(body)}}, false);
}

Result<void> World::remove(std::string_view type, std::string_view key) {
  EntityKey entity_key = this->entity_key(type, key);
  TRY(on_live_store(
      [&](EntityStore& store) { return store.apply(type, Mutation{Mutation::Delete{std::move(entity_key)}}); }));
  return {};
}

void World::reset() {
  on_live_store([&](EntityStore& store) {
    store.clear_writes();
    // The held writes must go together with the store's own, or the next rebuild would lay them
    // again.
    held_.clear();
  });
}

std::size_t World::pending_writes() const {
  std::scoped_lock writer(writer_);
  // Without held writes the store's own count is enough. Otherwise the merged list is counted, so
  // a record with both a live and a held write counts once.
  if (held_.empty()) return snapshot()->written_count();
  return all_writes().entries.size();
}

}  // namespace tarnwhisk::core::world
