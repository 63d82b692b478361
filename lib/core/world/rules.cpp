/*
 * Reads rule keys, hashes them for the rule map, and rewrites the value specs of a graph's fields
 * by the rules that match them. `apply` drives it: for each field it looks up one rule, from the
 * most specific key to the least, and has `ruled` build the new spec from the old one. Key and
 * relation fields are left as they are. Rules that were refused or matched no field are gathered
 * along the way and returned in a fixed order, since the map itself has none.
 */
#include "core/world/rules.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include <fmt/format.h>

#include "core/world/store.h"
#include "support/hash.h"

namespace tarnwhisk::core::world {

// Only the first dot splits: "Order.total" is field `total` of `Order`, "a.b.c" is field `b.c` of
// `a`, and both "*.email" and "email" mean `email` on any type. It never makes a `Scalar` key;
// those come from `of_scalar`.
RuleKey RuleKey::of_field(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return RuleKey{AnyType{std::string(text)}};
  if (text.substr(0, dot) == "*") return RuleKey{AnyType{std::string(text.substr(dot + 1))}};
  return RuleKey{TypeField{std::string(text.substr(0, dot)), std::string(text.substr(dot + 1))}};
}

// Not always the text that was parsed: a bare "email" comes back as "*.email".
std::string RuleKey::target() const {
  if (const auto* typed = std::get_if<TypeField>(&form)) return fmt::format("{}.{}", typed->type, typed->field);
  if (const auto* any = std::get_if<AnyType>(&form)) return fmt::format("*.{}", any->field);
  return std::get<Scalar>(form).name;
}

// The form's index is hashed first, so an `AnyType` and a `Scalar` with the same text start from
// different states.
std::size_t RuleKeyHash::operator()(const RuleKey& key) const {
  const char tag = static_cast<char>(key.form.index());
  std::uint64_t hash = support::fnv1a64(std::string_view(&tag, 1));
  std::visit(
      [&](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, RuleKey::TypeField>) {
          hash = support::fnv1a64(form.type, hash);
          // Without a separator "ab" with "c" and "a" with "bc" would feed the same bytes. The
          // explicit length is needed, as a view made from "\0" alone would be empty.
          hash = support::fnv1a64(std::string_view("\0", 1), hash);
          hash = support::fnv1a64(form.field, hash);
        } else if constexpr (std::is_same_v<Form, RuleKey::AnyType>) {
          hash = support::fnv1a64(form.field, hash);
        } else {
          hash = support::fnv1a64(form.name, hash);
        }
      },
      key.form);
  return static_cast<std::size_t>(hash);
}

namespace overrides {
namespace {

// The names a `scalars` rule may use for a direct scalar field: its format, then its kind's two spellings.
std::vector<std::string_view> scalar_names(const FieldDef& field) {
  std::vector<std::string_view> names;
  const auto* scalar = std::get_if<world::Scalar>(&field.spec.form);
  // Lists, enums and relations have no scalar name, so only a key that names the field can reach
  // them.
  if (!scalar) return names;
  // The format goes first and so beats the kind: a string with format "email" is looked up as
  // "email", "String", then "string". The view points into the field's spec and must be used
  // before that spec is rewritten.
  if (scalar->constraints.format) names.emplace_back(*scalar->constraints.format);
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, ScalarKind::String>) {
          names.insert(names.end(), {"String", "string"});
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Integer>) {
          names.insert(names.end(), {"Int", "integer"});
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Number>) {
          names.insert(names.end(), {"Float", "number"});
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Boolean>) {
          names.insert(names.end(), {"Boolean", "boolean"});
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Id>) {
          names.emplace_back("ID");
        } else {
          names.emplace_back(kind.name);
        }
      },
      scalar->kind.form);
  return names;
}

// The spec under every list layer, which a rule replaces.
ValueSpec& innermost(ValueSpec& spec) {
  // Walks to the element of the deepest list and returns a reference into the tree, so assigning
  // to it keeps the list layers: a list of lists of strings stays a list of lists.
  ValueSpec* inner = &spec;
  while (auto* list = std::get_if<ValueSpec::List>(&inner->form)) inner = &*list->element;
  return *inner;
}

// Builds the new spec from a copy of the current scalar, or from a default one if the field was no
// scalar. Semantic, shape, constant and pattern rules keep its kind and constraints; enum,
// lifecycle and template rules drop them.
ValueSpec ruled(const FieldRule& rule, const ValueSpec& current) {
  world::Scalar base;
  if (const auto* scalar = std::get_if<world::Scalar>(&current.form)) base = *scalar;
  return std::visit(
      [&](const auto& form) -> ValueSpec {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, FieldRule::Semantic>) {
          base.semantic = form.type;
          return ValueSpec{base};
        } else if constexpr (std::is_same_v<Form, FieldRule::Shape>) {
          base.shape = static_cast<std::uint8_t>(form.shape);
          // Clears any semantic type the field had, so it does not stay beside the new shape.
          base.semantic.reset();
          return ValueSpec{base};
        } else if constexpr (std::is_same_v<Form, FieldRule::OneOf>) {
          return ValueSpec{ValueSpec::Enum{form.values}};
        } else if constexpr (std::is_same_v<Form, FieldRule::Lifecycle>) {
          return ValueSpec{form.machine};
        } else if constexpr (std::is_same_v<Form, FieldRule::Constant>) {
          base.semantic = types::FieldType(types::FieldType::Constant{form.value});
          return ValueSpec{base};
        } else if constexpr (std::is_same_v<Form, FieldRule::Range>) {
          // Starts from a fresh scalar, so the old kind, semantic and shape go and only the
          // constraints carry over. Both limits are overwritten: on a field with minimum 0, a rule
          // with only a maximum of 10 leaves no minimum.
          world::Scalar ranged;
          if (form.integer) {
            ranged.kind.form = ScalarKind::Integer{};
          } else {
            ranged.kind.form = ScalarKind::Number{};
          }
          ranged.constraints = base.constraints;
          ranged.constraints.minimum = form.min;
          ranged.constraints.maximum = form.max;
          return ValueSpec{ranged};
        } else if constexpr (std::is_same_v<Form, FieldRule::Pattern>) {
          base.constraints.pattern = form.pattern;
          return ValueSpec{base};
        } else {
          return ValueSpec{ValueSpec::Template{form.text}};
        }
      },
      rule.form);
}

}  // namespace

std::vector<RejectedRule> apply(EntityGraph& graph, const RuleMap& rules) {
  std::vector<RejectedRule> rejected;
  if (rules.empty()) return rejected;
  // Holds the addresses of the map's own keys, which stay put because the map is not changed here.
  std::unordered_set<const RuleKey*> used;

  for (EntityType& entity : graph.types) {
    std::unordered_set<std::string_view> key_names;
    for (const KeyPart& part : entity.key) key_names.insert(part.field);
    // Gathered before any field is ruled, because a field that carries a link may be declared
    // ahead of its relation.
    std::unordered_set<std::string> carriers;
    for (const FieldDef& field : entity.fields) {
      if (field.spec.relation()) carriers.emplace(link_field_of(field));
    }

    for (FieldDef& field : entity.fields) {
      // The first hit wins and rules are not combined: the type's own field, then the field on any
      // type, then the scalar names.
      const auto matched = [&]() -> RuleMap::const_iterator {
        if (auto found = rules.find(RuleKey{RuleKey::TypeField{entity.name, field.name}}); found != rules.end())
          return found;
        if (auto found = rules.find(RuleKey{RuleKey::AnyType{field.name}}); found != rules.end()) return found;
        for (const std::string_view name : scalar_names(field)) {
          if (auto found = rules.find(RuleKey::of_scalar(name)); found != rules.end()) return found;
        }
        return rules.end();
      }();
      if (matched == rules.end()) continue;
      // Marked even if the rule is refused just below, so it is not reported a second time as
      // unmatched.
      used.insert(&matched->first);
      const bool by_scalar = std::holds_alternative<RuleKey::Scalar>(matched->first.form);
      const auto reject = [&](std::string_view reason) {
        if (!by_scalar) rejected.push_back({fmt::format("{}.{}", entity.name, field.name), reason});
      };
      // Tested first, so a key field that also carries a relation gets the key reason.
      if (key_names.contains(field.name)) {
        reject(kKeyFieldReason);
      } else if (field.spec.relation() || carriers.contains(field.name)) {
        reject(kRelationReason);
      } else {
        ValueSpec& inner = innermost(field.spec);
        // `inner` is both read and replaced, which works because `ruled` returns a finished new
        // value before the assignment.
        inner = ruled(matched->second, inner);
      }
    }
  }

  for (const auto& [key, rule] : rules) {
    if (!used.contains(&key)) rejected.push_back({key.target(), kUnmatchedReason});
  }
  // Sorted by target; equal targets keep their order.
  std::vector<std::size_t> order(rejected.size());
  // Sorts indices, not the entries, so that the index can break ties. The entries are moved out
  // only afterwards, as the comparison still reads their targets.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return std::tie(rejected[a].target, a) < std::tie(rejected[b].target, b);
  });
  std::vector<RejectedRule> sorted;
  sorted.reserve(order.size());
  for (const std::size_t i : order) sorted.push_back(std::move(rejected[i]));
  return sorted;
}

}  // namespace overrides
}  // namespace tarnwhisk::core::world
