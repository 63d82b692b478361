// The store's cached relation layouts, and the links they put into records.

#include <algorithm>
#include <mutex>

#include "core/world/store.h"
#include "core/world/values.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

// A missing census counts as 0, and a huge one saturates instead of wrapping.
std::uint32_t count_32(const Census* census) {
  return census ? support::saturating_cast<std::uint32_t>(census->keys.size()) : 0;
}

}  // namespace

// Cuts at the first slashes, one fewer than the key has fields, and keeps the rest whole as the
// last part. With a three-field key, "a/b/c/d" becomes a, b and c/d, while "a/b" gives just two
// parts. An unknown type, or one with at most one key field, keeps its slashes.
EntityKey entity_key_of(const EntityGraph& graph, std::string_view type, std::string_view text) {
  const EntityType* entity = graph.find(type);
  if (!entity || entity->key.size() <= 1) return EntityKey{{std::string(text)}};
  EntityKey key;
  while (key.parts.size() + 1 < entity->key.size()) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) break;
    key.parts.emplace_back(text.substr(0, slash));
    text.remove_prefix(slash + 1);
  }
  key.parts.emplace_back(text);
  return key;
}

std::string_view link_field_of(const FieldDef& field) {
  const Relation* relation = field.spec.relation();
  if (relation) {
    if (const auto* key_field = std::get_if<Carrier::KeyField>(&relation->carrier.form)) return key_field->field;
  }
  return field.name;
}

// Counted entities carry their ordinal in their slot; created ones are numbered after the census.
// With 40 counted keys, the created key at position 2 gets ordinal 42.
std::optional<std::uint64_t> EntityStore::ordinal_of(std::string_view type, const EntityKey& key) const {
  const Census* counted = census(type);
  if (counted) {
    if (const Slot* slot = counted->slot(key)) return slot->ordinal;
  }
  std::shared_lock lock(created_lock_);
  const auto position = created_.position_of(type, key);
  if (!position) return std::nullopt;
  return support::saturating_add<std::uint64_t>(counted ? counted->keys.size() : 0, *position);
}

std::vector<EntityKey> EntityStore::created_keys(std::string_view type) const {
  std::shared_lock lock(created_lock_);
  const CreatedList* list = created_.find(type);
  return list ? list->keys() : std::vector<EntityKey>{};
}

std::vector<EntityKey> EntityStore::listed_created(std::string_view type) const {
  std::shared_lock lock(created_lock_);
  const CreatedList* list = created_.find(type);
  return list ? list->listed_keys() : std::vector<EntityKey>{};
}

// Builds with no lock on the map held, so a slow build does not hold up readers. Two threads that
// miss together both build from the same arguments and the later store replaces the earlier; the
// shared pointer keeps a replaced layout alive for whoever already has it.
std::shared_ptr<const Ownership> EntityStore::ownership(std::string_view child, std::string_view owner,
                                                        std::string_view field) const {
  {
    std::shared_lock lock(ownerships_lock_);
    if (const auto found = ownerships_.find(std::tuple(child, owner, field)); found != ownerships_.end()) {
      return found->second;
    }
  }
  OwnershipKey key{std::string(child), std::string(owner), std::string(field)};
  auto built = std::make_shared<const Ownership>(
      Ownership::build(config_.seed, child, owner, field, count_32(census(child)), count_32(census(owner))));
  std::unique_lock lock(ownerships_lock_);
  ownerships_[std::move(key)] = built;
  return built;
}

// The position counts within the child's census; the owner position it leads to indexes the
// owner's census keys, and is checked against their number first.
std::optional<EntityKey> EntityStore::owner_key(std::string_view child, std::uint32_t position, std::string_view field,
                                                std::string_view owner) const {
  const auto owner_position = ownership(child, owner, field)->owner_of(position);
  if (!owner_position) return std::nullopt;
  const Census* owners = census(owner);
  if (!owners || *owner_position >= owners->keys.size()) return std::nullopt;
  return owners->keys[*owner_position];
}

std::shared_ptr<const Membership> EntityStore::membership(std::string_view first, std::string_view second) const {
  std::pair<std::string, std::string> key{first, second};
  {
    std::shared_lock lock(memberships_lock_);
    if (const auto found = memberships_.find(key); found != memberships_.end()) return found->second;
  }
  std::vector<std::uint64_t> ordinals;
  if (const Census* choosers = census(second)) {
    ordinals.reserve(choosers->keys.size());
    // The ordinals follow the census's key order, so index i belongs to the chooser at position i.
    // This relies on each listed key having a slot.
    for (const EntityKey& chooser : choosers->keys) ordinals.push_back(choosers->slot(chooser)->ordinal);
  }
  auto built = std::make_shared<const Membership>(
      Membership::build(config_.seed, first, second, count_32(census(first)), ordinals));
  std::unique_lock lock(memberships_lock_);
  memberships_[std::move(key)] = built;
  return built;
}

// Answers from either side of the pair: chosen_by is indexed by positions of the first type,
// choices by positions of the second. The results are positions in the census of the other type.
std::vector<std::uint32_t> EntityStore::membership_positions(std::string_view type, const EntityKey& key,
                                                             std::string_view other) const {
  const std::string_view first = std::min(type, other);
  const std::string_view second = std::max(type, other);
  const auto layout = membership(first, second);
  const auto at = [](const std::vector<std::vector<std::uint32_t>>& lists, std::uint32_t x) {
    return x < lists.size() ? lists[x] : std::vector<std::uint32_t>{};
  };
  const Census* counted = census(type);
  if (const Slot* slot = counted ? counted->slot(key) : nullptr) {
    const std::uint32_t x = slot->position;
    if (type == other) {
      // Within one type a link may run in either direction, so both lists are merged. With
      // chosen_by {2, 5} and choices {1, 2} the result is {1, 2, 5}; sorting comes first because
      // unique drops only neighbouring duplicates.
      std::vector<std::uint32_t> both = at(layout->chosen_by, x);
      const auto picked = at(layout->choices, x);
      both.insert(both.end(), picked.begin(), picked.end());
      std::ranges::sort(both);
      both.erase(std::unique(both.begin(), both.end()), both.end());
      return both;
    }
    return type == first ? at(layout->chosen_by, x) : at(layout->choices, x);
  }
  // A key outside the census has no row in the layout. On the choosing side its picks can still be
  // worked out from its ordinal; on the chosen side, or within one type, the answer is empty.
  if (type != other && type == second) {
    if (const auto ordinal = ordinal_of(type, key)) {
      return distinct_picks(membership_of(config_.seed, first, layout->preference, second, *ordinal));
    }
  }
  return {};
}

bool EntityStore::shares_membership(std::string_view type, const EntityKey& key, std::string_view other,
                                    const EntityKey& other_key) const {
  const Census* others = census(other);
  const Slot* slot = others ? others->slot(other_key) : nullptr;
  if (!slot) return false;
  // Binary search needs ascending positions, so the layout's own lists and the result of
  // distinct_picks must be sorted, as the merged list is.
  return std::ranges::binary_search(membership_positions(type, key, other), slot->position);
}

std::string_view EntityStore::chosen_member(std::string_view type, std::uint64_t ordinal, const FieldDef& field,
                                            const Relation& relation) const {
  // The world:: qualifier reaches the free function; without it the name would resolve to this
  // member.
  return world::chosen_member(config_.seed, type, ordinal, field.name, relation);
}

void EntityStore::read_links(const EntityType& type, json::Object& body) const {
  for (const FieldDef& field : type.fields) {
    const Relation* relation = field.spec.relation();
    if (!relation || relation->many) continue;
    const std::string_view link = link_field_of(field);
    if (const auto* held = body.if_contains(link); held && values::key_text(*held)) continue;
    const EntityType* target = graph_->find(relation->target);
    if (!target) continue;
    const std::string_view key_name = target->key.size() == 1 ? std::string_view(target->key.front().field) : "id";

    std::optional<std::string> text;
    std::string source;
    for (std::string candidate : {field.name, field.name + "Id", field.name + "_id"}) {
      // A spelling that the type declares as another field belongs to that field and must not be
      // consumed here.
      if (candidate != field.name && type.field(candidate)) continue;
      const json::Value* value = body.if_contains(candidate);
      if (!value) continue;
      if (const auto* nested = value->if_object()) value = nested->if_contains(key_name);
      if (!value) continue;
      text = values::key_text(*value);
      if (text) {
        source = std::move(candidate);
        break;
      }
    }
    if (!text) continue;
    // The text is a copy, so its source may go first. With link author_id and a target keyed by
    // id, {"author": {"id": 7}} loses author and gains an author_id made from "7".
    if (source != link) body.erase(source);
    body[link] = link_value_json(*relation, *target, *text);
  }
}

void EntityStore::write_links(const EntityType& type, std::uint64_t ordinal, bool derive, std::uint32_t position,
                              json::Object& fields) const {
  for (const FieldDef& field : type.fields) {
    const Relation* relation = field.spec.relation();
    if (!relation || relation->many) continue;
    const std::string_view link = link_field_of(field);
    const std::string_view member = chosen_member(type.name, ordinal, field, *relation);
    if (const EntityType* target = graph_->find(member); target && derive) {
      if (const auto owner = owner_key(type.name, position, field.name, member)) {
        fields[link] = link_value_json(*relation, *target, owner->text());
        continue;
      }
    }
    const auto& carrier = relation->carrier.form;
    const auto* key_field = std::get_if<Carrier::KeyField>(&carrier);
    const bool own_name = std::holds_alternative<Carrier::Inline>(carrier) ||
                          std::holds_alternative<Carrier::Connection>(carrier) ||
                          (key_field && key_field->field == field.name);
    // Without an owner, null goes in where the field is nullable or the link sits under the
    // field's own name. A required field linked through a differently named key field is left
    // unset.
    if (field.nullable || own_name) fields[link] = nullptr;
  }
}

}  // namespace tarnwhisk::core::world
