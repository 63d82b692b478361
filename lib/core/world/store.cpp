#include "core/world/store.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "core/world/clock.h"
#include "core/world/values.h"
#include "core/world/wiring.h"
#include "support/hash.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

constexpr std::uint64_t kDefaultCap = 600;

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
      const Relation* relation = type->fields[next++].spec.relation();
      if (!relation) continue;
      const EntityType* target = graph.find(relation->target);
      if (!target || marks.contains(target->name)) continue;
      marks[target->name] = Mark::InProgress;
      stack.emplace_back(target, 0);
    }
  }
  return order;
}

std::uint64_t default_count(std::uint32_t depth) {
  std::uint64_t count = 40;
  for (std::uint32_t level = 0; level < depth && count < kDefaultCap; ++level) count *= 3;
  return std::min(count, kDefaultCap);
}

std::uint64_t scaled(std::uint64_t count, double scale) {
  if (count == 0 || !(scale > 0) || !std::isfinite(scale)) return count;
  const auto s = support::saturating_cast<std::uint64_t>(std::round(static_cast<double>(count) * scale));
  if (s == 0) return 1;
  return std::min(s, std::max(count, kDefaultCap));
}

}  // namespace

const Slot* Census::slot(const EntityKey& key) const {
  const auto found = slots.find(key);
  return found == slots.end() ? nullptr : &found->second;
}

bool CreatedKeys::contains(std::string_view type, const EntityKey& key) const {
  return position_of(type, key).has_value();
}

std::optional<std::uint32_t> CreatedKeys::position_of(std::string_view type, const EntityKey& key) const {
  const auto keys = index.find(std::string(type));
  if (keys == index.end()) return std::nullopt;
  const auto found = keys->second.find(key);
  if (found == keys->second.end()) return std::nullopt;
  return found->second;
}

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
  const std::size_t parts = std::min(entity.key.size(), key.parts.size());
  for (std::size_t i = 0; i < parts; ++i) {
    const std::string& field = entity.key[i].field;
    if (among && std::ranges::find(*among, field, &FieldDef::name) == among->end()) continue;
    fields[field] = values::key_json(kind_of_field(entity, field), key.parts[i]);
  }
}

json::Value key_value_json(const EntityType& entity, std::string_view text) {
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
    for (std::uint64_t ordinal = 0; census.keys.size() < count; ++ordinal) {
      const std::int64_t moment = moment_of(name, ordinal);
      EntityKey key = derive_key(config_.seed, *type, scalars, ordinal, moment);
      if (skip.empty() || !skip.contains(key)) {
        const auto position = support::saturating_cast<std::uint32_t>(census.keys.size());
        const auto placed = census.slots.emplace(key, Slot{ordinal, position}).first;
        census.ordinals.push_back(placed->second.ordinal);
        census.keys.push_back(std::move(key));
      }
      if (ordinal == std::numeric_limits<std::uint64_t>::max()) break;
    }
    census_.emplace(name, std::move(census));
  }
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
      rewires(part.field, Writer::Key);
    }
    for (const FieldDef& field : type.fields) {
      if (const Relation* relation = field.spec.relation()) {
        facts.fixed.emplace_back(link_field_of(field));
        rewires(link_field_of(field), Writer::Link);
        if (!relation->many) facts.owners.push_back(&field);
      }
      if (const FieldDef* counted = counted_relation(type, field)) {
        facts.counts.emplace_back(field.name, counted);
        rewires(field.name, Writer::Count);
      }
    }
    facts_.emplace(type.name, std::move(facts));
  }
}

const std::vector<std::uint32_t>& Census::key_ranks() const {
  std::call_once(ranks_->once, [&] {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) { return keys[a].parts < keys[b].parts; });
    ranks_->ranks.resize(keys.size());
    for (std::size_t rank = 0; rank < order.size(); ++rank)
      ranks_->ranks[order[rank]] = static_cast<std::uint32_t>(rank);
  });
  return ranks_->ranks;
}

const Census* EntityStore::census(std::string_view type) const {
  const auto found = census_.find(type);
  return found == census_.end() ? nullptr : &found->second;
}

const EntityStore::TypeFacts& EntityStore::facts_of(std::string_view type) const {
  static const TypeFacts kNone;
  const auto found = facts_.find(type);
  return found == facts_.end() ? kNone : found->second;
}

std::int64_t EntityStore::moment_of(std::string_view type, std::uint64_t ordinal) const {
  if (config_.anchor) return clock::moment_of(config_.seed, type, ordinal, *config_.anchor);
  return clock::moment_of(config_.seed, type, ordinal);
}

}  // namespace tarnwhisk::core::world
