/*
 * Builds a store's census and answers lookups on it. The constructor walks the graph so that
 * targets come before the types pointing at them, turns each type's depth into a default count,
 * derives keys ordinal by ordinal until the count is met, and then gathers the facts that reads of
 * a type need. Census and facts stay fixed afterwards. The rest tracks reads against writes: a
 * per-thread list records how each store is held, and two counters of writes begun and ended show
 * whether a lock-free read saw one state.
 */
#include "core/world/store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "core/world/clock.h"
#include "core/world/values.h"
#include "core/world/wiring.h"
#include "fake_data/datetime.h"
#include "support/hash.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

// Bounds default counts, and scaled ones unless the count before scaling was already higher. Exact
// counts are not held to it.
constexpr std::uint64_t kDefaultCap = 600;

// Hands out a reference, so the fallback is a static that outlives the call. A field that is
// undeclared or holds no scalar, such as a relation, counts as an Id.
const ScalarKind& kind_of_field(const EntityType& entity, std::string_view field_name) {
  static const ScalarKind kId{ScalarKind::Id{}};
  const FieldDef* field = entity.field(field_name);
  if (!field) return kId;
  const auto* scalar = std::get_if<Scalar>(&field->spec.form);
  return scalar ? scalar->kind : kId;
}

// Every type after the types its relations point at, cycles cut where the walk meets them.
std::vector<const EntityType*> dependency_order(const EntityGraph& graph) {
  enum class Mark { InProgress, Done };
  // The keys are views of the graph's own type names, so the graph must stay unchanged during the
  // walk.
  std::unordered_map<std::string_view, Mark> marks;
  std::vector<const EntityType*> order;
  order.reserve(graph.types.size());
  for (const EntityType& start : graph.types) {
    if (marks.contains(start.name)) continue;
    std::vector<std::pair<const EntityType*, std::size_t>> stack{{&start, 0}};
    marks[start.name] = Mark::InProgress;
    while (!stack.empty()) {
      auto& [type, next] = stack.back();
      if (next == type->fields.size()) {
        marks[type->name] = Mark::Done;
        order.push_back(type);
        stack.pop_back();
        continue;
      }
      // The index moves on before a target is pushed: pushing can move the stack's storage and
      // leave `type` and `next` dangling. When the target is done, the walk resumes with the
      // following field.
      const Relation* relation = type->fields[next++].spec.relation();
      if (!relation) continue;
      const EntityType* target = graph.find(relation->target);
      // A target in progress is skipped just as a finished one is, which ends the walk on a cycle:
      // if a points at b and b at a, starting from a gives b, then a.
      if (!target || marks.contains(target->name)) continue;
      marks[target->name] = Mark::InProgress;
      stack.emplace_back(target, 0);
    }
  }
  return order;
}

// Triples per level from 40: depths 0, 1 and 2 give 40, 120 and 360, while depth 3 reaches 1080
// and is cut to 600. The loop stops at the cap, so a great depth cannot overflow.
std::uint64_t default_count(std::uint32_t depth) {
  std::uint64_t count = 40;
  for (std::uint32_t level = 0; level < depth && count < kDefaultCap; ++level) count *= 3;
  return std::min(count, kDefaultCap);
}

// A zero count stays zero, and a scale that is zero, negative, NaN or infinite is ignored.
// Otherwise at least one record remains: 40 at 0.01 rounds to 0 and gives 1. The upper bound is
// the larger of count and cap, so 120 at 10 gives 600, and 1000 at 2 stays 1000.
std::uint64_t scaled(std::uint64_t count, double scale) {
  if (count == 0 || !(scale > 0) || !std::isfinite(scale)) return count;
  const auto s = support::saturating_cast<std::uint64_t>(std::round(static_cast<double>(count) * scale));
  if (s == 0) return 1;
  return std::min(s, std::max(count, kDefaultCap));
}

// Sixteen bytes of a key's first part from `from` on, zero-padded, as two big-endian numbers, and the key's position.
// A key whose number is lower has a lower first part, and so comes first; only keys whose numbers are equal need
// their parts compared.
struct Leading {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::uint32_t position = 0;
};

// Comparing two results compares the bytes as unsigned, first byte first, as std::string does. The
// padding makes a text equal to the same text with zero bytes after it, so equal numbers do not
// prove equal texts.
std::uint64_t big_endian(std::string_view text, std::size_t from) {
  std::uint64_t value = 0;
  for (std::size_t at = from; at < from + 8; ++at) {
    value = (value << 8) | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
  }
  return value;
}

std::string_view first_part(const EntityKey& key) { return key.parts.empty() ? std::string_view() : key.parts[0]; }

// The rank of each key in the order of their parts, equal keys in position order. Generated keys often share a
// long start (a prefix, a time), so the sixteen bytes compared at once are those after what every key shares.
std::vector<std::uint32_t> rank_keys(const std::vector<EntityKey>& keys) {
  std::vector<std::uint32_t> ranks(keys.size());
  if (keys.empty()) return ranks;
  const std::string_view shared_start = first_part(keys.front());
  std::size_t shared = shared_start.size();
  // Each key is matched only against what is still shared, so `shared` can only shrink. For ord_17
  // and ord_2 it ends at 4, and the numbers are built from 17 and 2.
  for (const EntityKey& key : keys) {
    const std::string_view part = first_part(key);
    shared = static_cast<std::size_t>(std::ranges::mismatch(shared_start.substr(0, shared), part).in1 -
                                      shared_start.begin());
  }
  std::vector<Leading> order;
  order.reserve(keys.size());
  for (std::size_t position = 0; position < keys.size(); ++position) {
    const std::string_view part = first_part(keys[position]);
    order.push_back({big_endian(part, shared), big_endian(part, shared + 8), static_cast<std::uint32_t>(position)});
  }
  const auto lower = [](const Leading& a, const Leading& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  };
  // Leaves keys with equal numbers in no particular order; the runs below settle those.
  std::ranges::sort(order, lower);
  // Falling back on the position makes this a strict total order, so repeated keys get distinct
  // ranks and the result does not depend on the sort.
  const auto by_parts = [&](const Leading& a, const Leading& b) {
    const auto parts = keys[a.position].parts <=> keys[b.position].parts;
    return parts != 0 ? parts < 0 : a.position < b.position;
  };
  for (auto run = order.begin(); run != order.end();) {
    // The order is sorted by number, so the first entry that `*run` is lower than ends the run of
    // equal numbers.
    const auto end = std::find_if(run + 1, order.end(), [&](const Leading& next) { return lower(*run, next); });
    if (end - run > 1) std::sort(run, end, by_parts);
    run = end;
  }
  for (std::size_t rank = 0; rank < order.size(); ++rank)
    ranks[order[rank].position] = static_cast<std::uint32_t>(rank);
  return ranks;
}

}  // namespace

const Slot* Census::slot(const EntityKey& key) const {
  const auto found = slots.find(key);
  return found == slots.end() ? nullptr : &found->second;
}

// If positions 2 and 5 hold the same key, position 5 answers with the slot of position 2. The
// binary search needs `repeated` ascending, which holds because the census is filled in position
// order.
Slot Census::slot_at(std::uint32_t position) const {
  if (!repeated.empty() && std::ranges::binary_search(repeated, position)) return *slot(keys[position]);
  return {ordinals[position], position};
}

const CreatedList* CreatedKeys::find(std::string_view type) const {
  const auto found = lists.find(std::string(type));
  return found == lists.end() ? nullptr : found->second.get();
}

bool CreatedKeys::contains(std::string_view type, const EntityKey& key) const {
  return position_of(type, key).has_value();
}

std::optional<std::uint32_t> CreatedKeys::position_of(std::string_view type, const EntityKey& key) const {
  const CreatedList* list = find(type);
  return list ? list->position_of(key) : std::nullopt;
}

// Has at least one element, so a type that declares no key still gets a key of one part. A key
// field that is undeclared or holds no scalar is drawn as an Id.
KeyScalars key_scalars(const EntityType& entity) {
  const Scalar fallback{.kind = {ScalarKind::Id{}}};
  KeyScalars scalars;
  for (const KeyPart& part : entity.key) {
    std::optional<std::string> name;
    if (entity.key.size() > 1) name = part.field;
    const FieldDef* field = entity.field(part.field);
    const auto* scalar = field ? std::get_if<Scalar>(&field->spec.form) : nullptr;
    scalars.emplace_back(std::move(name), scalar ? *scalar : fallback);
  }
  if (scalars.empty()) scalars.emplace_back(std::nullopt, fallback);
  return scalars;
}

EntityKey derive_key(std::uint64_t seed, const EntityType& entity, const KeyScalars& scalars, std::uint64_t ordinal,
                     std::int64_t moment) {
  EntityKey key;
  key.parts.reserve(scalars.size());
  for (const auto& [name, scalar] : scalars) {
    const auto part = name ? std::optional<std::string_view>(*name) : std::nullopt;
    key.parts.push_back(values::derive_key_value(seed, entity.name, part, scalar, ordinal, moment));
  }
  return key;
}

void write_key_fields(const EntityType& entity, const EntityKey& key, json::Object& fields,
                      const std::vector<FieldDef>* among) {
  // Parts and key fields pair up by index; a key with fewer parts than the type's key leaves the
  // remaining fields unwritten.
  const std::size_t parts = std::min(entity.key.size(), key.parts.size());
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& field = entity.key[i].field;
    // A key field that no field declares is in every record, parts of records included.
    if (among && entity.field(field) && std::ranges::find(*among, field, &FieldDef::name) == among->end()) continue;
    fields[field] = values::key_json(kind_of_field(entity, field), key.parts[i]);
  }
}

json::Value key_value_json(const EntityType& entity, std::string_view text) {
  // The text of a key of several parts belongs to no single field, so it stays a string even if a
  // part is numeric.
  if (entity.key.size() >= 2) return json::Value(text);
  if (entity.key.empty()) return values::key_json(ScalarKind{ScalarKind::Id{}}, text);
  return values::key_json(kind_of_field(entity, entity.key.front().field), text);
}

json::Value link_value_json(const Relation& relation, const EntityType& target, std::string_view text) {
  const auto* key_field = std::get_if<Carrier::KeyField>(&relation.carrier.form);
  if (key_field && key_field->text) return json::Value(text);
  return key_value_json(target, text);
}

std::map<std::string, std::uint32_t> fanout_depths(const EntityGraph& graph) {
  std::map<std::string, std::uint32_t> depths;
  for (const EntityType* type : dependency_order(graph)) {
    std::uint32_t depth = 0;
    for (const FieldDef& field : type->fields) {
      const Relation* relation = field.spec.relation();
      if (!relation || relation->many) continue;
      for (const std::string_view target : relation->candidates()) {
        // A type that points at itself, such as a parent link, does not deepen itself.
        if (target == type->name) continue;
        const auto known = depths.find(std::string(target));
        if (known != depths.end()) depth = std::max(depth, support::saturating_add<std::uint32_t>(known->second, 1));
      }
    }
    depths[type->name] = depth;
  }
  return depths;
}

EntityStore::EntityStore(std::shared_ptr<const EntityGraph> graph, StoreConfig config,
                         const std::map<std::string, std::vector<EntityKey>>& reserved)
    : graph_(std::move(graph)), config_(std::move(config)) {
  for (const auto& [name, depth] : fanout_depths(*graph_)) {
    const EntityType* type = graph_->find(name);
    if (!type) continue;
    std::uint64_t count = 0;
    // An exact count, from the settings first and then from the type, is neither scaled nor
    // capped.
    if (const auto fixed = config_.counts.find(name); fixed != config_.counts.end()) {
      count = fixed->second;
    } else if (type->count) {
      count = *type->count;
    } else {
      count = scaled(config_.count.value_or(default_count(depth)), config_.scale);
    }

    const KeyScalars scalars = key_scalars(*type);
    const auto held = reserved.find(name);
    std::unordered_set<EntityKey, EntityKeyHash> skip;
    if (held != reserved.end()) skip.insert(held->second.begin(), held->second.end());

    Census census;
    census.keys.reserve(count);
    census.slots.reserve(count);
    census.ordinals.reserve(count);
    const clock::ArrivalScopes arrival = clock::arrival_scopes(name);
    // A reserved key uses up its ordinal but no position: if ordinal 1 draws a reserved key,
    // positions 0 and 1 hold ordinals 0 and 2. Position and ordinal are therefore not
    // interchangeable.
    for (std::uint64_t ordinal = 0; census.keys.size() < count; ++ordinal) {
      EntityKey key = derive_key(config_.seed, *type, scalars, ordinal, moment_at(arrival, ordinal));
      if (skip.empty() || !skip.contains(key)) {
        const auto position = support::saturating_cast<std::uint32_t>(census.keys.size());
        // On a repeat, emplace keeps the first slot and hands it back, so `ordinals` takes the
        // first record's ordinal. The repeat still fills a position, which lets the loop end even
        // when fewer distinct keys exist than the count asks for.
        const auto [placed, fresh] = census.slots.emplace(key, Slot{ordinal, position});
        if (!fresh) census.repeated.push_back(position);
        census.ordinals.push_back(placed->second.ordinal);
        census.keys.push_back(std::move(key));
      }
      // Ends the loop before the ordinal wraps to 0 and the same keys are drawn again.
      if (ordinal == std::numeric_limits<std::uint64_t>::max()) break;
    }
    census_.emplace(name, std::move(census));
  }
  // The facts point at fields inside the graph, which `graph_` keeps alive as long as the store.
  for (const EntityType& type : graph_->types) {
    TypeFacts facts{.place_scope = support::fnv1a64(type.name + "#place"), .arrival = clock::arrival_scopes(type.name)};
    using Writer = TypeFacts::Writer;
    const auto rewires = [&](std::string_view name, Writer writer) {
      if (values::takes_part_in_wiring(type.fields, name, writer != Writer::Count)) {
        facts.rewiring.emplace_back(std::string(name), writer);
      }
    };
    for (const KeyPart& part : type.key) {
      facts.fixed.push_back(part.field);
      // A key field that no field declares is written into every part of a record, as a link is.
      rewires(part.field, type.field(part.field) ? Writer::Key : Writer::Link);
    }
    for (const FieldDef& field : type.fields) {
      if (const Relation* relation = field.spec.relation()) {
        facts.fixed.emplace_back(link_field_of(field));
        rewires(link_field_of(field), Writer::Link);
        if (!relation->many) {
          facts.owners.push_back(&field);
          // Several relations may share one link field, which is listed once.
          if (std::ranges::find(facts.links, link_field_of(field)) == facts.links.end()) {
            facts.links.emplace_back(link_field_of(field));
          }
        }
      }
      if (const FieldDef* counted = counted_relation(type, field)) {
        facts.counts.emplace_back(field.name, counted);
        rewires(field.name, Writer::Count);
      }
    }
    facts_.emplace(type.name, std::move(facts));
  }
}

namespace {

// What this thread holds of each store, the innermost last.
thread_local std::vector<std::pair<const EntityStore*, EntityStore::Hold>> holds;

}  // namespace

// Searches from the innermost hold outwards and skips other stores, since one thread may hold
// several at once.
EntityStore::Hold EntityStore::hold() const {
  for (auto held = holds.rbegin(); held != holds.rend(); ++held) {
    if (held->first == this) return held->second;
  }
  return Hold::None;
}

// A thread that shares the lock must not ask for it exclusively, as it would wait for itself; a
// nested write likewise goes without. Under `Checked` no lock is held, so a write does take it.
// The entry is added once the lock is had, so a lock that throws leaves none behind.
EntityStore::Holding::Holding(const EntityStore& store, Hold hold, bool joins) {
  const Hold held = store.hold();
  if (hold == Hold::Shared && !joins) {
    shared_ = std::shared_lock(store.write_lock_);
  } else if (hold == Hold::Writing && !joins && held != Hold::Writing && held != Hold::Shared) {
    exclusive_ = std::unique_lock(store.write_lock_);
  }
  holds.emplace_back(&store, hold);
}

// Drops the last entry, so holdings of a thread must end in reverse order of their start. The
// locks are released after this body.
EntityStore::Holding::~Holding() { holds.pop_back(); }

// `holding_` is declared first, so the lock is dealt with before the write is counted as begun.
EntityStore::Writing::Writing(EntityStore& store) : holding_(store, Hold::Writing), store_(store) {
  store_.writes_begun_.fetch_add(1);
}

// Runs before `holding_` is destroyed, so the write is counted as ended while its lock is still
// held.
EntityStore::Writing::~Writing() { store_.writes_ended_.fetch_add(1); }

// With 5 writes begun and 4 ended, one is under way and there is no mark. With 5 and 5 the mark is
// 5.
std::optional<std::uint64_t> EntityStore::quiet() const {
  const std::uint64_t begun = writes_begun_.load();
  if (writes_ended_.load() != begun) return std::nullopt;
  return begun;
}

// Comparing the begun count is enough, because a write counts itself in before it changes
// anything. With mark 5, a sixth write makes this false even if it has ended already.
bool EntityStore::unchanged_since(std::uint64_t mark) const { return writes_begun_.load() == mark; }

// The created and removed counts must come from one state of the writes, hence `consistent`. With
// 40 generated, 3 created and 2 deleted the answer is 41; the comparison keeps the unsigned
// difference from wrapping.
std::uint64_t EntityStore::count(std::string_view type) const {
  return consistent([&]() -> std::uint64_t {
    const Census* counted = census(type);
    if (!counted) return 0;
    const std::uint64_t live = counted->keys.size() + created_count(type);
    const std::uint64_t gone = removed(type);
    return live > gone ? live - gone : 0;
  });
}

// The once flag can be neither moved nor copied, so it sits behind a shared pointer that lets a
// census be moved. The keys must not change after the first call, since the ranks are not worked
// out again.
const std::vector<std::uint32_t>& Census::key_ranks() const {
  std::call_once(ranks_->once, [&] { ranks_->ranks = rank_keys(keys); });
  return ranks_->ranks;
}

const Census* EntityStore::census(std::string_view type) const {
  const auto found = census_.find(type);
  return found == census_.end() ? nullptr : &found->second;
}

// An unknown type gets empty facts, so callers need no null check.
const EntityStore::TypeFacts& EntityStore::facts_of(std::string_view type) const {
  static const TypeFacts kNone;
  const auto found = facts_.find(type);
  return found == facts_.end() ? kNone : found->second;
}

// Works the scopes out at every call; the constructor calls `moment_at` instead to do so once per
// type.
std::int64_t EntityStore::moment_of(std::string_view type, std::uint64_t ordinal) const {
  return moment_at(clock::arrival_scopes(type), ordinal);
}

std::int64_t EntityStore::moment_at(const clock::ArrivalScopes& scopes, std::uint64_t ordinal) const {
  return clock::moment_of(config_.seed, scopes, ordinal, anchor());
}

std::int64_t EntityStore::anchor() const { return config_.anchor.value_or(fake_data::datetime::anchor().seconds); }

}  // namespace tarnwhisk::core::world
