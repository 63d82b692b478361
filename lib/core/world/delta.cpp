// The delta layer: every write, laid over the generated records.

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "core/world/generate.h"
#include "core/world/scope.h"
#include "core/world/store.h"
#include "core/world/values.h"
#include "core/world/wiring.h"
#include "fake_data/datetime.h"
#include "fake_data/place.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

// Takes the counter's value and counts it up, stopping at the largest: a counter restored at its end stays there
// rather than start again at 0.
std::uint64_t take_number(std::atomic<std::uint64_t>& counter) {
  // A failed compare_exchange_weak reloads taken with the counter's present value, so the loop
  // tries again from there. From 7 the caller gets 7 and the counter holds 8; at UINT64_MAX
  // callers get that same number again and again.
  std::uint64_t taken = counter.load(std::memory_order_relaxed);
  while (taken != UINT64_MAX && !counter.compare_exchange_weak(taken, taken + 1)) {
  }
  return taken;
}

// Names one record across entity types. The cascade in remove keeps a set of these, because
// records of two types may hold the same key.
struct TypedKey {
  std::string type;
  EntityKey key;
  bool operator==(const TypedKey&) const = default;
};

struct TypedKeyHash {
  std::size_t operator()(const TypedKey& typed) const {
    // Both halves may collide without harm: the set falls back on operator==, which compares type
    // and key in full.
    return std::hash<std::string>{}(typed.type) ^ (EntityKeyHash{}(typed.key) * 31);
  }
};

// Merges the top level only: a nested object in body replaces the whole field, and a null in body
// is stored as null rather than taking the field away.
void merge_into(json::Object& fields, const json::Object& body) {
  for (const auto& member : body) fields[member.key()] = member.value();
}

// Decides which rule refused_move applies. With no edge and no timer anywhere in the machine, the
// order of the states stands in for declared moves.
bool declares_moves(const Machine& machine) {
  return !machine.edges.empty() || std::ranges::any_of(machine.states, [](const State& state) {
    return !state.edges.empty() || !state.timers.empty();
  });
}

// Whether `machine` lets a record move from `from` to `to`: a move of the state, a machine-wide move that no move of
// the state hides, or a timer of the state.
bool allows(const Machine& machine, const State& from, std::string_view to) {
  // The event alone decides, not the target. If the state sends `cancel` to A and the machine
  // sends `cancel` to B, the machine's edge is hidden and gives no way to B.
  const auto hidden = [&](const Edge& edge) {
    return std::ranges::any_of(from.edges, [&](const Edge& own) { return own.event == edge.event; });
  };
  return std::ranges::any_of(from.edges, [&](const Edge& edge) { return edge.target == to; }) ||
         std::ranges::any_of(machine.edges, [&](const Edge& edge) { return edge.target == to && !hidden(edge); }) ||
         std::ranges::any_of(from.timers, [&](const Timer& timer) { return timer.target == to; });
}

// Checks every lifecycle field that `body` sets to a state against the moves its machine allows from `current`.
std::optional<Failure> refused_move(const EntityType& entity, const json::Object& current, const json::Object& body) {
  for (const FieldDef& field : entity.fields) {
    const Machine* machine = field.spec.machine();
    const json::Value* given = machine ? body.if_contains(field.name) : nullptr;
    // A lifecycle field that body leaves out, or sets to something other than a string, is not
    // checked here.
    const auto* next = given ? given->if_string() : nullptr;
    if (!next) continue;
    const State* to = machine->state(*next);
    if (!to) return fail(ErrorKind::Conflict, "`{}` has no state `{}`", field.name, std::string_view(*next));
    const json::Value* held = current.if_contains(field.name);
    const auto* previous = held ? held->if_string() : nullptr;
    const State* from = previous ? machine->state(*previous) : nullptr;
    // With no known state held there is nothing to move from, so any state the machine has is
    // accepted.
    if (!from) continue;
    if (!declares_moves(*machine)) {
      // With states draft, sent, paid, a record in paid may not go back to sent, while draft to
      // paid skips ahead freely and setting the same state again passes.
      if (to < from) {  // Both point into the states, in declaration order.
        return fail(ErrorKind::Conflict, "`{}` cannot move from `{}` back to `{}`", field.name, from->name, to->name);
      }
    } else if (!allows(*machine, *from, to->name)) {
      return fail(ErrorKind::Conflict, "`{}` declares no move from `{}` to `{}`", field.name, from->name, to->name);
    }
  }
  return std::nullopt;
}

}  // namespace

// Type and key alone choose the shard, so every access to one entry meets at the same lock. One
// type's entries are spread over the shards, so there is no single lock that covers a whole type.
EntityStore::Shard& EntityStore::shard_of(std::string_view type, const EntityKey& key) const {
  const std::size_t hash = std::hash<std::string_view>{}(type) ^ EntityKeyHash {}(key);
  return delta_[hash % kShards];
}

// The caller must hold the shard's lock, and the pointer is good only while it does: a later write
// may change or erase the entry.
const Delta* EntityStore::Shard::find(const std::string& type, const EntityKey& key) const {
  const auto typed = entries.find(type);
  if (typed == entries.end()) return nullptr;
  const auto found = typed->second.find(key);
  return found == typed->second.end() ? nullptr : &found->second;
}

std::optional<Delta> EntityStore::delta_of(std::string_view type, const EntityKey& key) const {
  const Shard& shard = shard_of(type, key);
  std::shared_lock lock(shard.lock);
  const Delta* found = shard.find(std::string(type), key);
  // Copies the delta while the lock is held, so the caller can go on using it after a concurrent
  // write.
  return found ? std::optional(*found) : std::nullopt;
}

bool EntityStore::is_tombstoned(std::string_view type, const EntityKey& key) const {
  const LinkState state = link_state(type, key, "");
  if (state != LinkState::Unwritten) return state == LinkState::Deleted;
  // A created record lives only through its entry.
  const Census* counted = census(type);
  // mark_deleted erases the entry of a deleted created record but leaves its key in the created
  // list. A key without an entry or a generated slot that still has a created position is
  // therefore a deleted one.
  return !(counted && counted->slot(key)) && created_position(type, key).has_value();
}

bool EntityStore::is_written(std::string_view type, const EntityKey& key) const {
  return link_state(type, key, "") != LinkState::Unwritten;
}

// Gives the number of deletions counted by mark_deleted; a type without any has no entry and
// yields 0.
std::uint64_t EntityStore::removed(std::string_view type) const {
  std::shared_lock lock(removed_lock_);
  const auto found = removed_.find(std::string(type));
  return found == removed_.end() ? 0 : found->second;
}

// Stores delta as the whole entry for the key. It does not merge with an earlier one, so callers
// such as patch hand in fields that are already merged.
void EntityStore::put(std::string_view type, const EntityKey& key, Delta delta) {
  // Raised before the entry is stored, so the flag does not lag behind the data it announces.
  any_writes_.store(true, std::memory_order_release);
  {
    Shard& shard = shard_of(type, key);
    std::unique_lock lock(shard.lock);
    // try_emplace tells a new entry from an old one. The old delta is moved out because
    // index_entry needs its link texts to take the key off the lists it stood in.
    const auto [entry, inserted] = shard.entries[std::string(type)].try_emplace(key);
    std::optional<Delta> before;
    if (!inserted)
      before = std::exchange(entry->second, std::move(delta));
    else
      entry->second = std::move(delta);
    // Runs while the shard is locked, so index_entry takes census_writes_lock_ and links_lock_
    // inside a shard lock. Code that holds either of those must not wait for a shard, or the two
    // can deadlock.
    index_entry(type, key, before ? &*before : nullptr, &entry->second);
  }
  written();
}

// Called once a change is stored, so a reader that loads the new version with acquire order also
// sees the change. create raises it twice: after the key is listed and again in put.
void EntityStore::written() { writes_version_.fetch_add(1, std::memory_order_release); }

void EntityStore::tombstone(std::string_view type, const EntityKey& key) {
  // apply already holds a Writing when remove comes through here, so Writing has to stay nestable
  // on one thread.
  const Writing writing(*this);
  mark_deleted(type, key);
}

void EntityStore::mark_deleted(std::string_view type, const EntityKey& key) {
  bool counts = false;
  any_writes_.store(true, std::memory_order_release);
  const Census* counted = census(type);
  std::optional<std::uint32_t> created;
  // A key with a generated slot counts as generated even if it was created again over a deleted
  // record. It then keeps a tombstone entry, without which the generated record would show again.
  if (!(counted && counted->slot(key))) created = created_position(type, key);
  std::optional<Delta> before;
  {
    Shard& shard = shard_of(type, key);
    std::unique_lock lock(shard.lock);
    auto& entries = shard.entries[std::string(type)];
    const auto [entry, inserted] = entries.try_emplace(key);
    // Deleting a key that is already a tombstone must not raise the removed count a second time.
    counts = inserted || entry->second.form != Delta::Form::Tombstone;
    if (!inserted) before = std::move(entry->second);
    entry->second = Delta{};
    // A created record has no generated record beneath it to hide: its entry goes, and its list keeps its key.
    if (created) {
      entries.erase(entry);
      ++dropped_entries_;
    }
  }
  if (created) {
    std::unique_lock lock(created_lock_);
    auto& list = *created_.lists.at(std::string(type));
    // For a created record the list, not the entry, tells whether this deletion is new. The first
    // deletion finds the key listed and counts; a second finds it unlisted and leaves the count
    // alone.
    counts = list.listed(*created);
    list.list(*created, false);
  }
  const Delta tombstone;
  // A dropped entry is reported as no delta at all and a hidden generated record as a tombstone.
  // In both cases the old link texts leave the index.
  index_entry(type, key, before ? &*before : nullptr, created ? nullptr : &tombstone);
  written();
  if (counts) {
    std::unique_lock lock(removed_lock_);
    ++removed_[std::string(type)];
  }
}

// Keeps the census marks and the link index in step with one changed entry. A null before means
// there was no entry, a null after that there is none now.
void EntityStore::index_entry(std::string_view type, const EntityKey& key, const Delta* before, const Delta* after) {
  const bool deleted = after && after->form == Delta::Form::Tombstone;
  if (const Census* counted = census(type); const Slot* slot = counted ? counted->slot(key) : nullptr) {
    std::unique_lock lock(census_writes_lock_);
    CensusWrites& writes = census_writes_[std::string(type)];
    // Both sets must reach the last generated position before a mark is set in them.
    writes.removed.grow(counted->keys.size());
    writes.written.grow(counted->keys.size());
    const auto mark = [&](std::uint32_t position) {
      writes.removed.set(position, deleted);
      // The two marks exclude each other: a tombstone sets removed and clears written, any other
      // delta does the reverse, and no delta clears both.
      writes.written.set(position, after && !deleted);
    };
    mark(slot->position);
    // A written key is written at every position it was generated at.
    for (const std::uint32_t position : counted->repeated) {
      if (counted->keys[position] == key) mark(position);
    }
  }

  const std::vector<std::string>& links = facts_of(type).links;
  if (links.empty()) return;
  // A tombstone, a missing link and a link value that has no key text all give none, so such
  // records stand under no text in the index.
  const auto text_of = [](const Delta* delta, std::string_view link) -> std::optional<std::string> {
    if (!delta || delta->form == Delta::Form::Tombstone) return std::nullopt;
    const json::Value* held = delta->fields.if_contains(link);
    return held ? values::key_text(*held) : std::nullopt;
  };
  std::unique_lock lock(links_lock_);
  LinkIndex& index = links_[std::string(type)];
  for (const std::string& link : links) {
    const auto old_text = text_of(before, link);
    const auto new_text = text_of(after, link);
    // Skipping an unchanged link keeps the key from being listed twice. When a link goes from `7`
    // to `9`, the key is erased under `7` and appended under `9`.
    if (old_text == new_text) continue;
    auto& by_text = index[link];
    if (old_text) {
      if (const auto found = by_text.find(*old_text); found != by_text.end()) {
        std::erase(found->second, key);
        if (found->second.empty()) by_text.erase(found);
      }
    }
    if (new_text) by_text[*new_text].push_back(key);
  }
}

// Needs created_lock_ held exclusively, since it may add a list. The anchor counts only for the
// first key of a type; later calls get the list with the anchor it was made with.
CreatedList& EntityStore::created_list(const EntityType& entity, std::int64_t anchor) {
  auto& list = created_.lists[entity.name];
  if (!list) {
    list = std::make_unique<CreatedList>(
        [this, &entity, scalars = key_scalars(entity), anchor](std::uint64_t ordinal) {
          return derive_key(config_.seed, entity, scalars, ordinal, anchor);
        },
        anchor);
  }
  return *list;
}

// Holds one Writing across the whole mutation, so that a cascade or a create with its counts runs
// as a single write. The visited form is moved from, so a mutation can be applied once.
Result<Written> EntityStore::apply(std::string_view type, Mutation mutation) {
  const Writing writing(*this);
  const EntityType* entity = graph_->find(type);
  if (!entity) return fail("Unknown entity `{}`", type);
  return std::visit(
      [&](auto& form) -> Result<Written> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Mutation::Create>) {
          return create(*entity, std::move(form.body));
        } else if constexpr (std::is_same_v<Form, Mutation::Update>) {
          return patch(*entity, form.key, std::move(form.patch), false);
        } else if constexpr (std::is_same_v<Form, Mutation::Replace>) {
          return patch(*entity, form.key, std::move(form.body), true);
        } else {
          return remove(*entity, form.key);
        }
      },
      mutation.form);
}

Result<Written> EntityStore::remove(const EntityType& entity, const EntityKey& key) {
  if (!get(entity.name, key)) return fail("`{}` with key `{}` not found", entity.name, key.text());
  auto dependents = dependents_of(entity.name, key);
  // Without cascade the refusal comes before anything is changed, so the store is left as it was.
  if (!dependents.empty() && !config_.cascade) {
    return fail(ErrorKind::Conflict, "`{}` `{}` still has {} dependent record(s)", entity.name, key.text(),
                dependents.size());
  }
  // Records whose link may be empty outlive the records they link to; they are found before anything is deleted,
  // and their links cleared once the cascade is done, unless it took them too.
  std::vector<Linker> outliving = linkers_of(entity.name, key, false);
  // Starting with the record itself stops a cycle of links from bringing the cascade back to it. A
  // child reached by two paths is likewise deleted once.
  std::unordered_set<TypedKey, TypedKeyHash> visited{{entity.name, key}};
  while (!dependents.empty()) {
    auto [type, child] = std::move(dependents.back());
    dependents.pop_back();
    if (!visited.insert({type, child}).second) continue;
    // The child's own dependents join the worklist while the child still exists; it is deleted
    // only after both of its link lookups.
    auto further = dependents_of(type, child);
    dependents.insert(dependents.end(), std::make_move_iterator(further.begin()),
                      std::make_move_iterator(further.end()));
    auto optional = linkers_of(type, child, false);
    outliving.insert(outliving.end(), std::make_move_iterator(optional.begin()),
                     std::make_move_iterator(optional.end()));
    tombstone(type, child);
  }
  tombstone(entity.name, key);
  for (const Linker& linker : outliving) {
    if (!visited.contains({linker.type, linker.key})) clear_link(linker);
  }
  return Written{Written::Removed{key}};
}

// Writes the whole current record back without its link. A nullable link on a patched record stays
// Patched with a null, one that is merely optional makes the record Replaced, and a created record
// stays Created.
void EntityStore::clear_link(const Linker& linker) {
  auto current = get(linker.type, linker.key);
  if (!current) return;
  const std::string link(link_field_of(*linker.field));
  // A link that may be null is null; one that may only be left out is left out.
  if (linker.field->nullable) {
    current->fields[link] = nullptr;
  } else {
    current->fields.erase(link);
  }
  const auto previous = delta_of(linker.type, linker.key);
  const bool created = previous && previous->form == Delta::Form::Created;
  const bool replaced = previous && previous->form == Delta::Form::Replaced;
  // A patch that leaves the link out would show the generated link again wherever the record is generated beneath it
  // (a store that takes over the writes, a world file read back), so a record whose link is left out is replaced.
  Delta::Form form = replaced || !linker.field->nullable ? Delta::Form::Replaced : Delta::Form::Patched;
  if (created) form = Delta::Form::Created;
  put(linker.type, linker.key, Delta{form, std::move(current->fields), form == Delta::Form::Patched});
}

Result<Written> EntityStore::create(const EntityType& entity, json::Value body) {
  auto* object = body.if_object();
  if (!object) return fail("`{}` can only be created from an object", entity.name);
  json::Object given = std::move(*object);
  read_links(entity, given);
  // The number is used up even if the create is refused further down, so gaps between numbers are
  // normal.
  const std::uint64_t n = take_number(next_created_);
  const Census* counted = census(entity.name);
  const std::uint64_t generated = counted ? counted->keys.size() : 0;
  const std::int64_t anchor = this->anchor();

  EntityKey key;
  for (const KeyPart& part : entity.key) {
    const json::Value* value = given.if_contains(part.field);
    const auto text = value ? values::key_text(*value) : std::nullopt;
    if (!text) {
      // The key is taken from the body in full or not at all: one part without key text drops the
      // parts already read, and the whole key is derived instead.
      key.parts.clear();
      break;
    }
    key.parts.push_back(*text);
  }
  std::optional<std::uint64_t> derived_from;
  if (entity.key.empty() || key.parts.empty()) {
    const KeyScalars scalars = key_scalars(entity);
    // Derived keys start past the generated ordinals. With 100 generated records and n at 3 the
    // search begins at 103 and steps up until a key is free.
    std::uint64_t ordinal = support::saturating_add<std::uint64_t>(n, generated);
    std::shared_lock lock(created_lock_);
    for (;;) {
      key = derive_key(config_.seed, entity, scalars, ordinal, anchor);
      const bool taken = (counted && counted->slot(key)) || created_.contains(entity.name, key);
      // At the largest ordinal the search stops even on a taken key, and the checks below refuse
      // it.
      if (!taken || ordinal == UINT64_MAX) break;
      ++ordinal;
    }
    derived_from = ordinal;
  }
  if (get(entity.name, key)) return fail("`{}` with key `{}` already exists", entity.name, key.text());
  std::uint32_t position = 0;
  {
    std::unique_lock lock(created_lock_);
    // The search's shared lock has been released by now, so the key is checked again under the
    // same lock that adds it.
    if (created_.contains(entity.name, key)) return fail("`{}` with key `{}` already exists", entity.name, key.text());
    CreatedList& list = created_list(entity, anchor);
    // A key derived at another anchor than the list's is held whole.
    if (list.anchor() != anchor) derived_from.reset();
    // A key created over a deleted generated one stands where its generated record stood.
    position = list.push(key, derived_from, !(counted && counted->slot(key)));
  }
  written();

  // Values follow the place in the created list, not the ordinal the key came from. With 100
  // generated records, list position 2 gives ordinal 102.
  const std::uint64_t ordinal = support::saturating_add<std::uint64_t>(generated, position);
  const std::uint64_t place = scope_hash(config_.seed, entity.name + "#place", ordinal);
  const values::ValueContext context{.type = entity.name,
                                     .place = &fake_data::place::places()[place & 7],
                                     .seed = config_.seed,
                                     .ordinal = ordinal,
                                     .moment = anchor,
                                     .anchor = anchor};
  json::Object fields = values::generate_fields(entity.fields, "", context);
  // Wraps the ordinal back into the generated range, 102 of 100 becoming 2, and avoids a division
  // by zero when nothing was generated.
  const std::uint64_t cycled = generated == 0 ? 0 : ordinal % generated;
  write_links(entity, ordinal, generated != 0, cycled > UINT32_MAX ? 0 : static_cast<std::uint32_t>(cycled), fields);
  write_counts(entity, key, fields, entity.fields);
  // The order matters: generated values lie at the bottom, the caller's fields cover them, and the
  // key fields go last so that the record agrees with the key it is stored under.
  merge_into(fields, given);
  write_key_fields(entity, key, fields);
  // Names the fields that wiring must leave as they are: those the caller gave, the key parts and
  // the links.
  std::vector<std::string> fixed;
  for (const auto& member : given) fixed.emplace_back(member.key());
  for (const KeyPart& part : entity.key) fixed.push_back(part.field);
  for (const FieldDef& field : entity.fields) {
    if (field.spec.relation()) fixed.emplace_back(link_field_of(field));
  }
  values::wire(entity.fields, fields, fixed);
  // Stores a copy, because fields is still needed for the counts and for the returned record.
  put(entity.name, key, Delta{Delta::Form::Created, fields});
  write_counts(entity, key, fields, entity.fields, true);
  return Written{Written::Created{Record{entity.name, key, std::move(fields)}}};
}

Result<Written> EntityStore::patch(const EntityType& entity, const EntityKey& key, json::Value body, bool replace) {
  auto* object = body.if_object();
  if (!object) return fail("`{}` can only be updated from an object", entity.name);
  json::Object given = std::move(*object);
  read_links(entity, given);
  auto current = get(entity.name, key);
  if (!current) return fail("`{}` with key `{}` not found", entity.name, key.text());
  // Checked against the record as it stands, before a replace empties it, so replacing obeys the
  // same lifecycle moves as patching.
  if (auto refused = refused_move(entity, current->fields, given)) return std::move(*refused);
  json::Object fields = replace ? json::Object() : std::move(current->fields);
  merge_into(fields, given);
  // The key's own values win over the body, so an update cannot give a record another key.
  write_key_fields(entity, key, fields);
  const auto previous = delta_of(entity.name, key);
  Delta::Form form = replace ? Delta::Form::Replaced : Delta::Form::Patched;
  // A created record stays created, and a replaced one keeps only the fields it holds.
  if (previous && previous->form == Delta::Form::Created) form = Delta::Form::Created;
  // A patch on a replaced record stays Replaced; as Patched, fields that the replacement left out
  // could come back from the generated record.
  if (previous && previous->form == Delta::Form::Replaced) form = Delta::Form::Replaced;
  put(entity.name, key, Delta{form, fields, form == Delta::Form::Patched});
  write_counts(entity, key, fields, entity.fields, true);
  return Written{Written::Updated{Record{entity.name, key, std::move(fields)}}};
}

// Takes created_lock_ itself, so it must not be called with that lock held; mark_deleted asks
// before it takes any lock.
std::optional<std::uint32_t> EntityStore::created_position(std::string_view type, const EntityKey& key) const {
  std::shared_lock lock(created_lock_);
  return created_.position_of(type, key);
}

}  // namespace tarnwhisk::core::world
