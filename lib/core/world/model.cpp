/*
 * Lookups, merging and hashing over the world's plain data. Lookups return views or pointers into
 * the object they were asked on, so a result lasts only while that object stays alive and
 * unchanged. `EntityGraph` finds its types through `index`, a map from name to position in
 * `types`, so the two have to change together. Relation questions go through `innermost`, so a
 * list of links counts as a relation just as a single link does.
 */
#include "core/world/model.h"

#include <algorithm>

#include "support/hash.h"

namespace tarnwhisk::core::world {

Scalar Scalar::with_semantic(std::optional<types::FieldType> replacement) const {
  Scalar copy = *this;
  copy.semantic = std::move(replacement);
  return copy;
}

std::vector<std::string_view> Relation::candidates() const {
  if (members.empty()) return {target};
  return {members.begin(), members.end()};
}

const ValueSpec& ValueSpec::innermost() const {
  const ValueSpec* spec = this;
  while (const auto* list = std::get_if<List>(&spec->form)) spec = &*list->element;
  return *spec;
}

const Relation* ValueSpec::relation() const {
  const auto* boxed = std::get_if<Box<Relation>>(&innermost().form);
  return boxed ? &**boxed : nullptr;
}

const Machine* ValueSpec::machine() const {
  const auto* lifecycle = std::get_if<Lifecycle>(&form);
  return lifecycle ? lifecycle->get() : nullptr;
}

const FieldDef* EntityType::field(std::string_view field_name) const {
  for (const FieldDef& candidate : fields) {
    if (candidate.name == field_name) return &candidate;
  }
  return nullptr;
}

void EntityType::absorb(const EntityType& other) {
  for (const FieldDef& incoming : other.fields) {
    FieldDef* existing = nullptr;
    for (FieldDef& candidate : fields) {
      if (candidate.name == incoming.name) {
        existing = &candidate;
        break;
      }
    }
    if (!existing) {
      fields.push_back(incoming);
    } else if (incoming.spec.relation() && !existing->spec.relation()) {
      // The field keeps its place in the list and takes over only the spec and the two flags. A
      // relation already present is never overwritten, so where two schemas both declare one, the
      // first absorbed stays.
      existing->spec = incoming.spec;
      existing->required = incoming.required;
      existing->nullable = incoming.nullable;
    }
  }
  if (!source_name) source_name = other.source_name;
  if (!count) count = other.count;
}

void EntityGraph::insert(EntityType type) {
  if (const auto found = index.find(type.name); found != index.end() && found->second < types.size()) {
    types[found->second] = std::move(type);
    return;
  }
  // The order matters: `types.size()` is the new type's position only before the push, and
  // `type.name` can be read only before the move.
  index[type.name] = types.size();
  types.push_back(std::move(type));
}

bool EntityGraph::contains(std::string_view name) const { return index.contains(std::string(name)); }

const EntityType* EntityGraph::find(std::string_view name) const {
  const auto found = index.find(std::string(name));
  if (found == index.end() || found->second >= types.size()) return nullptr;
  return &types[found->second];
}

bool may_have_dependents(const EntityGraph& graph, std::string_view type) {
  return std::ranges::any_of(graph.types, [&](const EntityType& other) {
    return std::ranges::any_of(other.fields, [&](const FieldDef& field) {
      const Relation* relation = field.spec.relation();
      if (!relation || relation->many) return false;
      const std::vector<std::string_view> targets = relation->candidates();
      return std::ranges::find(targets, type) != targets.end();
    });
  });
}

std::string EntityKey::text() const {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) joined += '/';
    joined += parts[i];
  }
  return joined;
}

std::size_t EntityKeyHash::operator()(const EntityKey& key) const {
  std::uint64_t hash = support::kFnvOffsetBasis;
  // Each part's hash starts from the one before and adds the part's length, so part boundaries
  // count: {"ab", "c"} and {"a", "bc"} hold the same bytes but go through different steps.
  for (const std::string& part : key.parts) hash = support::mix64(support::fnv1a64(part, hash) + part.size());
  return static_cast<std::size_t>(hash);
}

}  // namespace tarnwhisk::core::world
