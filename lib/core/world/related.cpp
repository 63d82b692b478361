// Following relations from a record: the record a to-one link names, the records reached through a relation field,
// and the records that link to a record being deleted.
//
// Generated links come from the ownership and membership layouts; written links from the delta layer. A record that
// was written and holds its link field is judged by that field alone, so no write is ever overruled by its layout.

#include <algorithm>

#include "core/world/query.h"
#include "core/world/store.h"
#include "core/world/values.h"

namespace tarnwhisk::core::world {
namespace {

// An empty answer adds nothing, so callers can pass the result of a lookup straight in and records
// that are gone drop out of the list.
void append_if(std::vector<Record>& records, std::optional<Record> record) {
  if (record) records.push_back(std::move(*record));
}

}  // namespace

// Takes the first to-one field, in declaration order, whose `target` is exactly `owner`. The
// pointer reaches into `child.fields` and lives as long as they do. Null sends `children_of` to
// the layout alone.
const FieldDef* back_field(const EntityType& child, std::string_view owner) {
  for (const FieldDef& field : child.fields) {
    const Relation* relation = field.spec.relation();
    if (relation && !relation->many && relation->target == owner) return &field;
  }
  return nullptr;
}

// A number to sort by: generated records keep their census position and created ones follow. With
// 100 generated records, the created record at position 2 ranks 102. A key found in neither place
// goes last, and the 64-bit sum leaves room for adding UINT32_MAX.
std::uint64_t EntityStore::rank_of(std::string_view type, const EntityKey& key) const {
  const Census* counted = census(type);
  if (const Slot* slot = counted ? counted->slot(key) : nullptr) return slot->position;
  std::shared_lock lock(created_lock_);
  const std::uint64_t generated = counted ? counted->keys.size() : 0;
  return generated + created_.position_of(type, key).value_or(UINT32_MAX);
}

// Finds the type and key a to-one link names, from the written value if the record holds one, else
// from the layout. A generated link comes back without a check that its owner still lives;
// `relation_target` finds that out through its own `get`.
std::optional<std::pair<std::string, EntityKey>> EntityStore::link_key(std::string_view type, const EntityKey& key,
                                                                       const FieldDef& field,
                                                                       const Relation& relation) const {
  const auto ordinal = ordinal_of(type, key);
  if (is_written(type, key)) {
    const auto record = get(type, key);
    const json::Value* held = record ? record->fields.if_contains(link_field_of(field)) : nullptr;
    // When the written record holds its link, that value alone decides.
    if (held) {
      // A value with no key text ends the search here. Falling through to the layout would bring
      // back a link that the write replaced.
      const auto text = values::key_text(*held);
      if (!text) return std::nullopt;
      std::vector<std::string_view> order;
      // The text does not say which member of a union it means, so the member drawn for this
      // record is tried first, then the others in the relation's order, each once. The first that
      // has a record under the parsed key wins.
      if (ordinal) order.push_back(chosen_member(type, *ordinal, field, relation));
      for (const std::string_view candidate : relation.candidates()) {
        if (std::ranges::find(order, candidate) == order.end()) order.push_back(candidate);
      }
      for (const std::string_view candidate : order) {
        const EntityKey parsed = entity_key_of(*graph_, candidate, *text);
        if (get(candidate, parsed)) return std::pair{std::string(candidate), parsed};
      }
      // A written link that reaches no record counts as no link, and the generated owner does not
      // step in.
      return std::nullopt;
    }
  }
  // The member is drawn by ordinal, but the owner is looked up by census position, so a generated
  // link needs both. A record without a census slot has only the link written into it.
  if (!ordinal) return std::nullopt;
  const std::string_view member = chosen_member(type, *ordinal, field, relation);
  const Census* counted = census(type);
  const Slot* slot = counted ? counted->slot(key) : nullptr;
  if (!slot) return std::nullopt;
  auto owner = owner_key(type, slot->position, field.name, member);
  if (!owner) return std::nullopt;
  return std::pair{std::string(member), std::move(*owner)};
}

std::optional<Record> EntityStore::relation_target(std::string_view type, const EntityKey& key, const FieldDef& field,
                                                   const Relation& relation) const {
  const auto link = link_key(type, key, field, relation);
  return link ? get(link->first, link->second) : std::nullopt;
}

// `read_related` holds no lock from one step to the next, so all of it is handed to `consistent`
// as a single read.
Result<PageResult> EntityStore::related(std::string_view type, const EntityKey& key, std::string_view field_name,
                                        const Selection& selection) const {
  return consistent([&] { return read_related(type, key, field_name, selection); });
}

// Collects the candidates first, then filters, sorts and pages them, in that order: the page must
// be cut from matching records in their final order. Only an unknown type, an unknown field or a
// field that is no relation fails.
Result<PageResult> EntityStore::read_related(std::string_view type, const EntityKey& key, std::string_view field_name,
                                             const Selection& selection) const {
  const EntityType* entity = graph_->find(type);
  if (!entity) return fail("Unknown entity `{}`", type);
  const FieldDef* field = entity->field(field_name);
  if (!field) return fail("`{}` has no field `{}`", type, field_name);
  const Relation* relation = field->spec.relation();
  if (!relation) return fail("`{}.{}` is not a relation", type, field_name);

  // A deleted record keeps no links of its own; its generated children are reached only while they live.
  const bool deleted = is_tombstoned(type, key);
  std::vector<Record> records;
  if (!relation->many) {
    if (!deleted) append_if(records, relation_target(type, key, *field, *relation));
  } else {
    // A union is collected one member type after the other, so without a sort the result stays
    // grouped by type.
    for (const std::string_view member : relation->candidates()) {
      const EntityType* target = graph_->find(member);
      if (!target) continue;
      if (is_membership(target->fields, type)) {
        if (!deleted) members_of(*target, type, key, records);
      } else {
        children_of(*target, type, key, records);
      }
    }
  }

  std::erase_if(records, [&](const Record& record) {
    return !std::ranges::all_of(selection.predicates,
                                [&](const Predicate& predicate) { return matches(record.fields, predicate); });
  });
  if (!selection.sort.empty() && records.size() >= 2) sort_records(records, selection.sort);
  return paginate(std::move(records), selection.page);
}

// Generated members come first, in the order `membership_positions` gives, then the created ones,
// which that layout does not place and which are tested one by one.
void EntityStore::members_of(const EntityType& member, std::string_view type, const EntityKey& key,
                             std::vector<Record>& records) const {
  const Census* members = census(member.name);
  const std::size_t generated = members ? members->keys.size() : 0;
  for (const std::uint32_t position : membership_positions(type, key, member.name)) {
    // The position indexes the census keys, so one past their end is skipped; without a census the
    // count is 0 and none is read.
    if (position < generated) append_if(records, get(member.name, members->keys[position]));
  }
  for (const EntityKey& created : listed_created(member.name)) {
    if (shares_membership(member.name, created, type, key)) append_if(records, get(member.name, created));
  }
}

// Gathers children in two passes: those the layout puts under the owner, then those whose written
// link names it. An owner outside the census has no range in the layout and gets only the second
// pass.
void EntityStore::children_of(const EntityType& child, std::string_view type, const EntityKey& key,
                              std::vector<Record>& records) const {
  const FieldDef* back = back_field(child, type);
  const Census* owners = census(type);
  const Census* children = census(child.name);
  if (const Slot* slot = owners ? owners->slot(key) : nullptr; slot && children) {
    const auto layout = ownership(child.name, type, back ? std::string_view(back->name) : "");
    const auto [first, end] = layout->positions_of(slot->position);
    std::vector<std::uint32_t> positions;
    // `positions_of` gives a half-open range of `order`, and `order` holds the children's census
    // positions. The range [2, 4) of an order 5, 0, 7, 3 yields positions 7 and 3, which the sort
    // below turns into 3 and 7.
    for (std::uint32_t p = first; p < end && p < layout->order.size(); ++p) positions.push_back(layout->order[p]);
    std::ranges::sort(positions);
    for (const std::uint32_t position : positions) {
      if (position >= children->keys.size()) continue;
      const EntityKey& candidate = children->keys[position];
      // With a back field a written child is judged by its written link below; without one only deletion moves it.
      if (back && is_written(child.name, candidate)) continue;
      append_if(records, get(child.name, candidate));
    }
  }
  // Without a back field there is no link name to look up, and the layout has already given the
  // whole answer.
  if (!back) return;

  std::vector<std::pair<std::uint64_t, EntityKey>> linked;
  for (EntityKey& written : written_linking(child.name, link_field_of(*back), key.text())) {
    // `std::move` is only a cast here: the key leaves `written` when the pair is built, after
    // `rank_of` has returned.
    linked.emplace_back(rank_of(child.name, written), std::move(written));
  }
  std::ranges::sort(linked);
  // These follow the unwritten children whatever their rank: with unwritten children at 4 and 9
  // and a written one at 2, the order is 4, 9, 2.
  for (const auto& [rank, candidate] : linked) append_if(records, get(child.name, candidate));
}

// Looks up type, then link field, then key text. The keys are copied so that the lock is released
// before callers go on to `get` and `rank_of`, which take other locks. The text alone does not
// tell which type of a union is meant, so `linkers_of` checks each key again.
std::vector<EntityKey> EntityStore::written_linking(std::string_view type, std::string_view link,
                                                    std::string_view text) const {
  std::shared_lock lock(links_lock_);
  const LinkIndex* index = support::lookup(links_, type);
  const auto* by_text = index ? support::lookup(*index, link) : nullptr;
  const auto* keys = by_text ? support::lookup(*by_text, text) : nullptr;
  return keys ? *keys : std::vector<EntityKey>{};
}

// Reads the delta only, never the layout. `Lacks` means the record was written without this field,
// so its generated link still stands; `Holds` asks only whether the field is there, whatever its
// value.
EntityStore::LinkState EntityStore::link_state(std::string_view type, const EntityKey& key,
                                               std::string_view link) const {
  const Shard& shard = shard_of(type, key);
  std::shared_lock lock(shard.lock);
  const Delta* found = shard.find(std::string(type), key);
  if (!found) return LinkState::Unwritten;
  if (found->form == Delta::Form::Tombstone) return LinkState::Deleted;
  return found->fields.contains(link) ? LinkState::Holds : LinkState::Lacks;
}

// Keeps only links that must be filled. A record that links through two such fields is listed
// twice.
std::vector<std::pair<std::string, EntityKey>> EntityStore::dependents_of(std::string_view type,
                                                                          const EntityKey& key) const {
  std::vector<std::pair<std::string, EntityKey>> found;
  for (Linker& linker : linkers_of(type, key, true)) found.emplace_back(std::move(linker.type), std::move(linker.key));
  return found;
}

// Lists the records whose to-one link names `key`, by type and field in graph order, then by rank.
// `required` picks the links that must be filled, or with false those that may be empty. Each
// result points at its field in the graph, so it must not outlive the graph.
std::vector<EntityStore::Linker> EntityStore::linkers_of(std::string_view type, const EntityKey& key,
                                                         bool required) const {
  std::vector<Linker> found;
  const Census* owners = census(type);
  const Slot* owner_slot = owners ? owners->slot(key) : nullptr;
  const std::string text = key.text();
  for (const EntityType& other : graph_->types) {
    const Census* children = census(other.name);
    for (const FieldDef& field : other.fields) {
      const Relation* relation = field.spec.relation();
      if (!relation || relation->many) continue;
      // A link that may be empty leaves its record able to live without the record it names.
      if ((field.required && !field.nullable) != required) continue;
      const auto candidates = relation->candidates();
      if (std::ranges::find(candidates, type) == candidates.end()) continue;
      const std::string_view link = link_field_of(field);

      std::vector<std::pair<std::uint64_t, EntityKey>> linked;
      // Generated children link where the layout puts them, unless their writes say otherwise; only the owner's
      // range can name it.
      if (owner_slot && children) {
        const auto layout = ownership(other.name, type, field.name);
        const auto [first, end] = layout->positions_of(owner_slot->position);
        for (std::uint32_t p = first; p < end && p < layout->order.size(); ++p) {
          const std::uint32_t position = layout->order[p];
          if (position >= children->keys.size()) continue;
          const EntityKey& child = children->keys[position];
          const LinkState state = link_state(other.name, child, link);
          // `Lacks` passes like `Unwritten`: a write that touched only other fields leaves the
          // child with its generated owner. `Holds` is left to the second pass, which keeps a
          // child from being listed twice for one field.
          if (state == LinkState::Deleted || state == LinkState::Holds) continue;
          // Only a union draws which of its members a record links to.
          if (relation->members.size() > 1 &&
              chosen_member(other.name, children->slot(child)->ordinal, field, *relation) != type) {
            continue;
          }
          // The census position equals what `rank_of` answers for this child, so both passes sort
          // together below.
          linked.emplace_back(position, child);
        }
      }
      // Written children that hold their link are judged by it alone.
      for (EntityKey& child : written_linking(other.name, link, text)) {
        // The index matched by text only, so the link is resolved in full: the same text may lead
        // to a record of another member type.
        const auto target = link_key(other.name, child, field, *relation);
        if (target && target->first == type && target->second == key) {
          linked.emplace_back(rank_of(other.name, child), std::move(child));
        }
      }
      std::ranges::sort(linked);
      for (auto& [rank, child] : linked) found.push_back({other.name, std::move(child), &field});
    }
  }
  return found;
}

}  // namespace tarnwhisk::core::world
