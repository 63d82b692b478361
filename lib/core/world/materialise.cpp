// Reading a record: it is regenerated from its ordinal at every read.

#include <algorithm>
#include <limits>

#include "core/world/generate.h"
#include "core/world/scope.h"
#include "core/world/store.h"
#include "core/world/values.h"
#include "core/world/wiring.h"
#include "fake_data/place.h"
#include "support/ascii.h"

namespace tarnwhisk::core::world {
namespace {

// Lower-cased without "_" and "-".
std::string normalised(std::string_view name) {
  std::string out;
  for (const char c : name) {
    if (c != '_' && c != '-') out += support::ascii_lower(c);
  }
  return out;
}

// Takes off one letter at most: "address" becomes "addres". Both sides of a comparison go through
// it, so the odd stem does no harm there.
std::string_view without_trailing_s(std::string_view text) {
  return text.ends_with('s') ? text.substr(0, text.size() - 1) : text;
}

// The prefix of a field that counts related records ("commentsCount" gives "comments").
std::optional<std::string> count_prefix(std::string_view name) {
  // A field called just "count" names no relation, hence the length test.
  if (name.size() <= 5 || !support::equals_ignore_case(name.substr(name.size() - 5), "count")) return std::nullopt;
  std::string normal = normalised(name);
  // Tested again because separators are gone now: "_count" passes the first test but leaves no
  // prefix.
  if (normal.size() <= 5 || !normal.ends_with("count")) return std::nullopt;
  normal.resize(normal.size() - 5);
  return normal;
}

bool has_field(const std::vector<FieldDef>& fields, std::string_view name) {
  return std::ranges::find(fields, name, &FieldDef::name) != fields.end();
}

// Whether `fields` hold everything that generating `generated` of a record of `entity` gives: each value, link and key.
bool holds_generated(const EntityType& entity, const std::vector<FieldDef>& generated, const json::Object& fields) {
  // Generation writes nothing for a to-many relation, so none can be lacking; a to-one relation
  // shows as its link field. An optional field that generation would leave out counts as lacking
  // too, which costs a generation but loses nothing.
  const auto held = [&](const FieldDef& field) {
    const Relation* relation = field.spec.relation();
    return relation ? relation->many || fields.contains(link_field_of(field)) : fields.contains(field.name);
  };
  return std::ranges::all_of(generated, held) &&
         std::ranges::all_of(entity.key, [&](const KeyPart& part) { return fields.contains(part.field); });
}

// Whether a write lies as a patch over a generated record and leaves out some of `generated`, which must then be
// generated beneath it.
bool needs_base(const EntityType& entity, const Delta& delta, const std::vector<FieldDef>& generated) {
  return delta.form == Delta::Form::Patched && !delta.whole && !holds_generated(entity, generated, delta.fields);
}

}  // namespace

// Finds the to-many relation a count field stands for, the first match in field order:
// "comment_count" finds "comments", since a final "s" is ignored on both sides. The pointer leads
// into `entity.fields` and lives no longer than they do.
const FieldDef* counted_relation(const EntityType& entity, const FieldDef& field) {
  if (field.spec.relation()) return nullptr;
  const auto prefix = count_prefix(field.name);
  if (!prefix) return nullptr;
  for (const FieldDef& candidate : entity.fields) {
    const Relation* relation = candidate.spec.relation();
    if (!relation || !relation->many) continue;
    const std::string name = normalised(candidate.name);
    if (name == *prefix || without_trailing_s(name) == without_trailing_s(*prefix)) return &candidate;
  }
  return nullptr;
}

// The correction that writes make to the generated number of children, which `write_counts` adds
// to the size of the layout range [first, end). A generated child that was deleted or linked
// elsewhere takes one off; a written child from outside the range that links here adds one. With 5
// generated children, one deleted, one moved away and two moved in, the change is 0 and the count
// stays 5.
std::int64_t EntityStore::written_children(const EntityType& child, const FieldDef* back, const Ownership& layout,
                                           std::uint32_t first, std::uint32_t end, const EntityKey& owner) const {
  // Before the first write the generated number stands, and the scans below are spared.
  if (!any_writes_.load(std::memory_order_acquire)) return 0;
  const Census* children = census(child.name);
  const std::string_view link = back ? link_field_of(*back) : std::string_view();
  std::vector<EntityKey> naming;
  // Without a link field no write can name an owner, so `naming` stays empty and deletions alone
  // change the count.
  if (back) naming = written_linking(child.name, link, owner.text());
  const auto names_owner = [&](const EntityKey& key) { return std::ranges::find(naming, key) != naming.end(); };

  // The owner's own children that writes moved away: deleted, or (with a link field) written to link elsewhere.
  std::vector<std::uint32_t> touched;
  // Under the lock, positions are merely gathered; the link state of each is looked up once it is
  // released. Nothing is gathered without a census, so `children` is not null where `touched` is
  // walked.
  if (children) {
    std::shared_lock lock(census_writes_lock_);
    if (const CensusWrites* changed = support::lookup(census_writes_, child.name)) {
      // The range counts layout positions while the write sets are kept by census position, hence
      // the step through `order`.
      for (std::uint32_t p = first; p < end && p < layout.order.size(); ++p) {
        const std::uint32_t position = layout.order[p];
        if (changed->removed.test(position) || changed->written.test(position)) touched.push_back(position);
      }
    }
  }
  std::int64_t change = 0;
  for (const std::uint32_t position : touched) {
    const EntityKey& key = children->keys[position];
    const LinkState state = link_state(child.name, key, link);
    if (state == LinkState::Deleted) {
      --change;
    } else if (back && state != LinkState::Unwritten && !names_owner(key)) {
      // Linked elsewhere. A child whose link was not written, or was written to name this same
      // owner, still counts through the range.
      --change;
    }
  }
  // Written children of other owners, or created ones, that link here.
  for (const EntityKey& key : naming) {
    const Slot* slot = children ? children->slot(key) : nullptr;
    // A child inside the range is in the generated number already and would be counted twice.
    const bool here = slot && slot->position < layout.inverse.size() && layout.inverse[slot->position] >= first &&
                      layout.inverse[slot->position] < end;
    if (!here) ++change;
  }
  return change;
}

// An unknown type and a record that does not exist both give none.
std::optional<Record> EntityStore::get(std::string_view type, const EntityKey& key,
                                       const Projection* projection) const {
  const EntityType* entity = graph_->find(type);
  if (!entity) return std::nullopt;
  auto fields = consistent([&] { return materialise(*entity, key, projection); });
  if (!fields) return std::nullopt;
  return Record{entity->name, key, std::move(*fields)};
}

std::optional<json::Object> EntityStore::fields_of(std::string_view type, const EntityKey& key,
                                                   const Projection* projection) const {
  const EntityType* entity = graph_->find(type);
  if (!entity) return std::nullopt;
  return consistent([&] { return materialise(*entity, key, projection); });
}

// Whether the written fields alone answer the projection. A count field rules that out even if the
// write holds one, because `materialise` recounts it at every read.
bool EntityStore::holds_projection(const EntityType& entity, const Delta& delta, const Projection& projection) const {
  if (delta.form == Delta::Form::Tombstone) return false;
  const auto counted = [&](const auto& count) { return has_field(projection.fields, count.first); };
  if (std::ranges::any_of(facts_of(entity.name).counts, counted)) return false;
  return !needs_base(entity, delta, projection.fields);
}

// Without a delta, the census decides whether the record exists; a tombstone hides it; any other
// delta supplies its fields, over a generated base where needed. Written fields are not filtered
// by the projection, so the result can hold more than was asked for.
std::optional<json::Object> EntityStore::materialise(const EntityType& entity, const EntityKey& key,
                                                     const Projection* projection) const {
  auto delta = delta_of(entity.name, key);
  if (!delta) {
    // A created record lives only through its entry.
    const Census* counted = census(entity.name);
    const Slot* slot = counted ? counted->slot(key) : nullptr;
    return slot ? base_fields(entity, key, projection, slot) : std::nullopt;
  }
  // Must come before the base is considered, or a deleted record would be generated again.
  if (delta->form == Delta::Form::Tombstone) return std::nullopt;
  // A patch lies over the generated record, which is generated only where the patch leaves one of its fields out.
  const bool under = needs_base(entity, *delta, projection ? projection->fields : entity.fields);
  // `needs_base` reads these fields, so it has to run before they are moved out.
  json::Object fields = std::move(delta->fields);
  if (under) {
    auto base = base_fields(entity, key, projection);
    if (!base) return std::nullopt;
    // Written values replace generated ones of the same name.
    for (auto& member : fields) (*base)[member.key()] = std::move(member.value());
    fields = std::move(*base);
  }
  // Counts held since the write are recounted: records may have been linked to or away from this one since.
  write_counts(entity, key, fields, projection ? projection->fields : entity.fields, true);
  return fields;
}

// Builds the record as it is before any patch of its own: values first, then links, counts and key
// fields over them, and at last a second wiring where those writes call for it. A caller that has
// the slot passes it as `known` and spares the lookup.
std::optional<json::Object> EntityStore::base_fields(const EntityType& entity, const EntityKey& key,
                                                     const Projection* projection, const Slot* known) const {
  const Census* counted = known ? nullptr : census(entity.name);
  const Slot* slot = known ? known : counted ? counted->slot(key) : nullptr;
  // A key outside the census may still yield an ordinal; if not, there is nothing to generate
  // from.
  const auto ordinal = slot ? std::optional(slot->ordinal) : ordinal_of(entity.name, key);
  if (!ordinal) return std::nullopt;
  const TypeFacts& facts = facts_of(entity.name);
  const values::ValueContext context = value_context(entity, *ordinal, slot, facts);
  const std::vector<FieldDef>& generated = projection ? projection->fields : entity.fields;
  bool settled = false;
  json::Object fields = values::generate_fields(generated, "", context, &settled);
  // Links are written for the relations to one record, which are the owners.
  if (!facts.owners.empty()) write_links(entity, *ordinal, slot != nullptr, slot ? slot->position : 0, fields);
  // Only the count fields among those generated are written.
  if (std::ranges::any_of(facts.counts, [&](const auto& count) { return has_field(generated, count.first); })) {
    write_counts(entity, key, fields, generated, false, slot);
  }
  // A part of a record leaves out the key fields it does not read: what its fields are wired from is among them.
  write_key_fields(entity, key, fields, projection ? &projection->fields : nullptr);

  // A record must keep showing the key and links it is found under, and what is wired from them must follow. Where
  // neither the first wiring nor these writes left anything that wiring again would change, it is not done.
  if (!settled || rewired_by_writes(facts, generated, projection == nullptr)) {
    // Has to come last, since it works on the links, counts and keys written above.
    values::wire(generated, fields, facts.fixed);
  }
  return fields;
}

// Whether a write in `base_fields` can have touched a field that others are wired from. Each case
// follows what that write really puts in place for the fields asked for.
bool EntityStore::rewired_by_writes(const TypeFacts& facts, const std::vector<FieldDef>& generated, bool whole) {
  return std::ranges::any_of(facts.rewiring, [&](const auto& rewiring) {
    switch (rewiring.second) {
      // A whole record gets its full key, a part only the key fields it reads.
      case TypeFacts::Writer::Key: return whole || has_field(generated, rewiring.first);
      // Counts are written only where they are among the generated fields.
      case TypeFacts::Writer::Count: return has_field(generated, rewiring.first);
      // `write_links` is not told which fields were asked for, so a link always counts as touched
      // and the answer is true.
      case TypeFacts::Writer::Link: break;
    }
    return true;
  });
}

// The plain generated values, without deltas, links, counts or key fields laid over them.
std::optional<json::Object> EntityStore::drawn_fields(const EntityType& entity, const EntityKey& key,
                                                      const std::vector<FieldDef>& fields) const {
  const Census* counted = census(entity.name);
  const Slot* slot = counted ? counted->slot(key) : nullptr;
  const auto ordinal = slot ? std::optional(slot->ordinal) : ordinal_of(entity.name, key);
  if (!ordinal) return std::nullopt;
  return values::generate_fields(fields, "", value_context(entity, *ordinal, slot, facts_of(entity.name)));
}

// For values drawn under a scope name rather than an entity type. The context's `type` views the
// caller's text, which must outlive it.
values::ValueContext EntityStore::scope_context(std::string_view scope, std::uint64_t ordinal) const {
  const std::uint64_t place = scope_hash(config_.seed, std::string(scope) + "#place", ordinal);
  return {.type = scope,
          .place = &fake_data::place::places()[place & 7],
          .seed = config_.seed,
          .ordinal = ordinal,
          .moment = moment_of(scope, ordinal),
          .anchor = anchor()};
}

// A census record that has an owner of another type takes the owner's place draw instead of its
// own, so that the two can agree on a place. The first owner found wins, in the order of the owner
// fields and then of their candidates.
values::ValueContext EntityStore::value_context(const EntityType& entity, std::uint64_t ordinal, const Slot* slot,
                                                const TypeFacts& facts) const {
  std::uint64_t place_draw = scope_hash_of(config_.seed, facts.place_scope, ordinal);
  if (slot) {
    std::optional<EntityKey> owner;
    std::string_view owner_type;
    for (const FieldDef* field : facts.owners) {
      for (const std::string_view target : field->spec.relation()->candidates()) {
        // Records owned by their own type keep looking for an owner of another type.
        if (target == entity.name) continue;
        owner = owner_key(entity.name, slot->position, field->name, target);
        if (owner) {
          owner_type = target;
          break;
        }
      }
      if (owner) break;
    }
    const Census* owners = owner ? census(owner_type) : nullptr;
    // An owner outside the census leaves the record's own draw standing.
    if (const Slot* owner_slot = owners ? owners->slot(*owner) : nullptr) {
      place_draw = scope_hash_of(config_.seed, facts_of(owner_type).place_scope, owner_slot->ordinal);
    }
  }
  return {.type = entity.name,
          .place = &fake_data::place::places()[place_draw & 7],
          .seed = config_.seed,
          .ordinal = ordinal,
          .moment = moment_at(facts.arrival, ordinal),
          .anchor = anchor()};
}

// Copies every key; `live_keys` gives the same sequence without the copy.
std::vector<EntityKey> EntityStore::keys(std::string_view type) const {
  const LiveKeys live = live_keys(type);
  std::vector<EntityKey> all;
  all.reserve(live.size());
  for (std::size_t i = 0; i < live.size(); ++i) all.push_back(live[i]);
  return all;
}

// `generated_` reads the member `writes_`, as the parameter has been moved from by then. Members
// initialise in declaration order, so `writes_` must stay declared before it. With a census,
// `writes` may not be null.
LiveKeys::LiveKeys(const Census* census, std::shared_ptr<const Writes> writes)
    : census_(census),
      writes_(std::move(writes)),
      generated_(census ? census->keys.size() - writes_->removed.size() : 0) {}

// Surviving census keys come first, created ones after them. The index must be below `size()`, as
// it is not checked against the created list.
const EntityKey& LiveKeys::operator[](std::size_t index) const {
  if (const auto at = position(index)) return census_->keys[*at];
  return writes_->created[index - generated_];
}

std::optional<std::uint32_t> LiveKeys::position(std::size_t index) const {
  // None stands for a created key, which has no census position.
  if (index >= generated_) return std::nullopt;
  // Every removed position with no more live keys in front of it than `index` lies before the key.
  const auto skipped = std::ranges::upper_bound(writes_->live_before, index) - writes_->live_before.begin();
  // With positions 2, 3 and 7 removed, `live_before` is {2, 2, 5}. Index 2 has two entries not
  // above it and gives position 4; index 5 has three and gives 8.
  return static_cast<std::uint32_t>(index + static_cast<std::size_t>(skipped));
}

// Walks the keys one by one; `live_index_of` gets an index without the walk.
std::optional<std::size_t> LiveKeys::find(std::string_view text) const {
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].text() == text) return i;
  }
  return std::nullopt;
}

LiveKeys EntityStore::live_keys(std::string_view type) const {
  return consistent([&] { return read_live_keys(type); });
}

// The live keys with indices in [first, end), in the order `LiveKeys` uses, and how many there are
// in total. An empty range, such as (0, 0), asks for the total alone.
std::pair<std::uint64_t, std::vector<EntityKey>> EntityStore::live_keys_between(std::string_view type,
                                                                                std::uint64_t first,
                                                                                std::uint64_t end) const {
  const Census* counted = census(type);
  const std::size_t census_size = counted ? counted->keys.size() : 0;
  std::vector<EntityKey> keys;
  std::shared_lock census_lock(census_writes_lock_);
  const CensusWrites* changed = support::lookup(census_writes_, type);
  const std::size_t generated = census_size - (changed ? changed->removed.count() : 0);
  // Both locks are held to the end, so total and keys describe one state. `live_index_of` takes
  // them in this same order; taking them the other way round elsewhere could deadlock.
  std::shared_lock created_lock(created_lock_);
  const CreatedList* created = created_.find(type);
  const std::uint64_t total = generated + (created ? created->listed_count() : 0);
  // Below this limit, an index past the generated keys implies a created list, so `created` is not
  // null in the loop.
  end = std::min(end, total);
  for (std::uint64_t index = first; index < end; ++index) {
    if (index < generated) {
      // Turns a live index into the census position of the key, passing over removed ones.
      const std::size_t position = changed ? changed->removed.select(index, false) : index;
      keys.push_back(counted->keys[position]);
    } else {
      keys.push_back(created->key(created->listed_at(index - generated)));
    }
  }
  return {total, std::move(keys)};
}

// Any 64-bit number serves as `pick`, reduced by the number of live keys.
std::optional<EntityKey> EntityStore::picked_live_key(std::string_view type, std::uint64_t pick) const {
  return consistent([&]() -> std::optional<EntityKey> {
    const std::uint64_t total = live_keys_between(type, 0, 0).first;
    if (total == 0) return std::nullopt;
    auto keys = live_keys_between(type, pick % total, pick % total + 1).second;
    // The two calls lock separately, so a deletion between them can leave the range empty.
    return keys.empty() ? std::nullopt : std::optional(std::move(keys.front()));
  });
}

// The inverse of the indexing in `live_keys_between`; a deleted, unlisted or unknown key gives
// none.
std::optional<std::uint64_t> EntityStore::live_index_of(std::string_view type, std::string_view text) const {
  const EntityKey key = entity_key_of(*graph_, type, text);
  const Census* counted = census(type);
  std::shared_lock census_lock(census_writes_lock_);
  const CensusWrites* changed = support::lookup(census_writes_, type);
  if (const Slot* slot = counted ? counted->slot(key) : nullptr) {
    if (!changed) return slot->position;
    if (changed->removed.test(slot->position)) return std::nullopt;
    // Each removed position in front moves the key up by one: with 2, 3 and 7 removed, position 6
    // has index 4.
    return slot->position - changed->removed.rank(slot->position);
  }
  const std::size_t generated = (counted ? counted->keys.size() : 0) - (changed ? changed->removed.count() : 0);
  std::shared_lock created_lock(created_lock_);
  const CreatedList* created = created_.find(type);
  const auto position = created ? created->position_of(key) : std::nullopt;
  if (!position || !created->listed(*position)) return std::nullopt;
  return generated + created->listed_rank(*position);
}

LiveKeys EntityStore::read_live_keys(std::string_view type) const {
  const Census* counted = census(type);
  // Read before the write sets are gathered. A write that lands in between leaves this entry under
  // the older version, and the next read rebuilds it; read afterwards, the version could mark an
  // outdated list as current.
  const std::uint64_t version = writes_version_.load(std::memory_order_acquire);
  {
    std::lock_guard lock(live_lock_);
    if (const auto found = live_.find(type); found != live_.end() && found->second.first == version) {
      return LiveKeys(counted, found->second.second);
    }
  }
  // Built without holding `live_lock_`, so two readers may do this work at once; the later one
  // replaces the entry.
  auto writes = std::make_shared<LiveKeys::Writes>();
  {
    std::shared_lock lock(census_writes_lock_);
    if (const CensusWrites* changed = support::lookup(census_writes_, type)) {
      const auto collect = [](const RankedBits& bits, std::vector<std::uint32_t>& positions) {
        positions.reserve(bits.count());
        bits.for_each([&](std::size_t position) { positions.push_back(static_cast<std::uint32_t>(position)); });
      };
      collect(changed->removed, writes->removed);
      collect(changed->written, writes->written);
    }
  }
  for (std::size_t j = 0; j < writes->removed.size(); ++j) {
    // The number of live keys in front of the j-th removed position: {2, 3, 7} gives {2, 2, 5}.
    // This needs the removed positions ascending.
    writes->live_before.push_back(writes->removed[j] - static_cast<std::uint32_t>(j));
  }
  writes->created = listed_created(type);
  {
    std::lock_guard lock(live_lock_);
    // One entry per type, so a list for an older version is replaced; views already handed out
    // share ownership of theirs.
    live_.insert_or_assign(std::string(type), std::pair{version, writes});
  }
  return LiveKeys(counted, std::move(writes));
}

// Sets each count field in `among` to the number of records now related, summed over the candidate
// types of its relation. With `present_only`, a count that the record does not show is not added.
void EntityStore::write_counts(const EntityType& entity, const EntityKey& key, json::Object& fields,
                               std::span<const FieldDef> among, bool present_only, const Slot* known) const {
  const Census* counted = nullptr;
  const Slot* slot = known;
  const auto& counts = facts_of(entity.name).counts;
  for (const FieldDef& field : among) {
    if (counts.empty()) break;
    if (present_only && !fields.contains(field.name)) continue;
    const auto count = std::ranges::find(counts, field.name, &std::pair<std::string, const FieldDef*>::first);
    if (count == counts.end()) continue;
    const FieldDef* related = count->second;
    // Looked up at the first count field, so a record without one costs no lookup.
    if (!counted) {
      counted = census(entity.name);
      if (!slot) slot = counted ? counted->slot(key) : nullptr;
    }

    // A record created at run time owns no generated child: only written links can name it.
    std::int64_t total = 0;
    for (const std::string_view other : related->spec.relation()->candidates()) {
      const EntityType* target = graph_->find(other);
      if (!target) continue;
      std::int64_t found = 0;
      // With membership, both sides hold many links, so generated members are checked for deletion
      // one by one and created ones are tested for a shared link.
      if (is_membership(target->fields, entity.name)) {
        const Census* members = census(other);
        const std::size_t limit = members ? members->keys.size() : 0;
        for (const std::uint32_t position : membership_positions(entity.name, key, other)) {
          // The bound is tested first, which also keeps a null `members` from being read.
          found += position < limit && !is_tombstoned(other, members->keys[position]);
        }
        for (const EntityKey& created : listed_created(other)) {
          found += shares_membership(other, created, entity.name, key);
        }
      } else {
        const FieldDef* back = back_field(*target, entity.name);
        const auto layout = ownership(other, entity.name, back ? std::string_view(back->name) : "");
        const auto [first, end] =
            slot ? layout->positions_of(slot->position) : std::pair<std::uint32_t, std::uint32_t>{};
        // Not below 0 after the correction either, since `written_children` takes off each child
        // of this range at most once. The subtraction in the overflow test below relies on that.
        found = end > first ? end - first : 0;
        found += written_children(*target, back, *layout, first, end, key);
      }
      total = total > std::numeric_limits<std::int64_t>::max() - found ? std::numeric_limits<std::int64_t>::max()
                                                                       : total + found;
    }
    // Replaces a count held from an earlier write, and stores it unsigned.
    fields[field.name] = static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0));
  }
}

}  // namespace tarnwhisk::core::world
