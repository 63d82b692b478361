/*
 * Turns a schema into a value specification by recursive descent. Expansion::value settles
 * references first, then resolved sends the effective node to alternatives, object, list or
 * scalar_spec, and the first three may come back to value for what they hold. Three limits end the
 * recursion: chain_ stops components that repeat with no object between, path_ stops repeated or
 * too deep objects, and budget_ stops objects from opening once enough fields are made. The path
 * and a shared budget carry over from call to call, while the chain starts empty in each.
 */
#include "schemas/value_spec.h"

#include <algorithm>

#include <fmt/format.h>

#include "schemas/descriptions.h"
#include "schemas/semantics.h"

namespace tarnwhisk::schemas::openapi {

namespace {

using core::world::FieldDef;
using core::world::Relation;
using core::world::Scalar;
using core::world::ScalarKind;
using core::world::ValueSpec;

// Compared with the labels already on the path, so those the caller put there count too: a path
// that starts with one label leaves room for three objects inside each other.
constexpr std::size_t kMaxObjectDepth = 4;

// Components followed through items and alternatives without an object between, at most; a longer chain of distinct
// components would only deepen the recursion.
constexpr std::size_t kMaxChain = 64;

struct KindRow {
  ScalarKind kind;
  std::string_view word;
};

// Object and Array have no scalar kind and become "any". The word still tells them apart: it is
// the label given to semantics::semantic_of when the node has no title.
KindRow kind_row(std::optional<SchemaKind> kind) {
  if (!kind) return {{ScalarKind::Named{"any"}}, "any"};
  switch (*kind) {
    case SchemaKind::Object: return {{ScalarKind::Named{"any"}}, "object"};
    case SchemaKind::Array: return {{ScalarKind::Named{"any"}}, "array"};
    case SchemaKind::String: return {{ScalarKind::String{}}, "string"};
    case SchemaKind::Integer: return {{ScalarKind::Integer{}}, "integer"};
    case SchemaKind::Number: return {{ScalarKind::Number{}}, "number"};
    case SchemaKind::Boolean: return {{ScalarKind::Boolean{}}, "boolean"};
  }
  return {{ScalarKind::Named{"any"}}, "any"};
}

// `candidates` is filled only for alternatives that all name entity types, and `target` is then
// the first of them. The evidence reads like "Order.customer".
ValueSpec relation(std::string target, std::vector<std::string> candidates, std::string_view field,
                   std::string_view owner, bool many) {
  Relation made;
  made.members = std::move(candidates);
  made.evidence = fmt::format("{}.{}", owner, field);
  made.evidence_kind = kSchemaReferenceOrigin;
  made.target = std::move(target);
  made.carrier = {core::world::Carrier::Inline{}};
  made.confidence = 0.9F;
  made.many = many;
  return {core::world::Box<Relation>(std::move(made))};
}

// One expansion: the labels of the objects open along the path, the components met since the last object was
// opened, and what is left of the field budget.
class Expansion {
 public:
  // Without a shared counter, budget_ refers to own_budget_ in this same object. A copy would go
  // on counting in the object it was copied from, so an Expansion must be used where it was made.
  Expansion(const SpecContext& context, std::vector<std::string>& path)
      : context_(context), path_(path), budget_(context.field_budget ? *context.field_budget : own_budget_) {}

  ValueSpec value(const SchemaRef& schema, std::string_view field, std::string_view owner) {
    const std::string* name = schema.name();
    // Tested before the chain, so an entity type that leads back to itself is a relation and not a
    // loop.
    if (name && context_.entity_names.contains(*name)) return relation(*name, {}, field, owner, false);
    if (name) {
      // A component that comes back through items or alternatives with no object between would never end.
      if (chain_.size() >= kMaxChain || std::ranges::find(chain_, *name) != chain_.end()) return {any_scalar()};
      chain_.push_back(*name);
    }
    ValueSpec spec = resolved(schema, field, owner);
    // Taken off again so that the next property of the same object can use this component too;
    // left on, it would turn that property into "any".
    if (name) chain_.pop_back();
    return spec;
  }

  std::vector<FieldDef> fields(const std::vector<Property>& properties, std::string_view owner) {
    std::vector<FieldDef> fields;
    fields.reserve(properties.size());
    for (const Property& property : properties) {
      // Each field is paid for before its value is expanded, and the loop does not stop at zero.
      // With 1 left and three properties, all three are made, but an object among them has no
      // fields.
      if (budget_ > 0) --budget_;
      FieldDef field;
      field.spec = value(property.schema, property.name, owner);
      field.name = property.name;
      field.required = property.required;
      field.nullable = written_nullable(property.schema);
      fields.push_back(std::move(field));
    }
    return fields;
  }

 private:
  ValueSpec resolved(const SchemaRef& schema, std::string_view field, std::string_view owner) {
    const std::shared_ptr<const SchemaNode> node = context_.schemas.effective(schema);
    if (!node) return {any_scalar()};
    // Alternatives win over the node's own kind and properties, which are then not read.
    if (!node->alternatives.empty()) return alternatives(*node, field, owner);
    // Properties without a written kind mean an object. With neither, the kind stays empty and
    // scalar_spec makes an "any".
    const std::optional<SchemaKind> kind =
        node->kind ? node->kind : (node->properties.empty() ? std::nullopt : std::optional(SchemaKind::Object));
    if (kind == SchemaKind::Object) return object(schema, *node, field, owner);
    if (kind == SchemaKind::Array) return list(*node, field, owner);
    return scalar_spec(context_.profile, *node, kind, field, owner);
  }

  ValueSpec alternatives(const SchemaNode& node, std::string_view field, std::string_view owner) {
    // Needs at least one alternative, which resolved has checked: all_of holds for an empty list,
    // and front() below would then be undefined.
    const bool all_entities = std::ranges::all_of(node.alternatives, [&](const SchemaRef& alternative) {
      const std::string* name = alternative.name();
      return name && context_.entity_names.contains(*name);
    });
    // One alternative that is no entity type is enough to drop all but the first, which may itself
    // still become a relation.
    if (!all_entities) return value(node.alternatives.front(), field, owner);
    std::vector<std::string> candidates;
    for (const SchemaRef& alternative : node.alternatives) candidates.push_back(*alternative.name());
    std::string target = candidates.front();
    return relation(std::move(target), std::move(candidates), field, owner, false);
  }

  ValueSpec object(const SchemaRef& schema, const SchemaNode& node, std::string_view field, std::string_view owner) {
    const std::string* name = schema.name();
    // The owner stays the same at every depth, so an inline "meta" inside an inline "meta" of User
    // gets the label "User.meta" twice, and the inner one is left without fields.
    std::string label = name ? *name : fmt::format("{}.{}", owner, field);
    if (path_.size() >= kMaxObjectDepth || std::ranges::find(path_, label) != path_.end() || budget_ == 0) {
      return {ValueSpec::Object{}};
    }
    path_.push_back(std::move(label));
    // Inside the object path_ guards against loops, so a component met outside may appear again.
    // The outer chain is put back afterwards for the callers that still have to pop their names.
    std::vector<std::string> outer_chain = std::exchange(chain_, {});
    ValueSpec spec{ValueSpec::Object{fields(node.properties, owner)}};
    chain_ = std::move(outer_chain);
    path_.pop_back();
    return spec;
  }

  ValueSpec list(const SchemaNode& node, std::string_view field, std::string_view owner) {
    if (!node.items) return {ValueSpec::List{ValueSpec{any_scalar()}}};
    const std::string* name = node.items->name();
    // Handled here and not left to value, which would make the relation with `many` false.
    if (name && context_.entity_names.contains(*name)) {
      return {ValueSpec::List{relation(*name, {}, field, owner, true)}};
    }
    return {ValueSpec::List{value(*node.items, field, owner)}};
  }

  // The nullable flag as the property's own schema writes it, before any composition.
  bool written_nullable(const SchemaRef& schema) const {
    if (const auto* inline_node = std::get_if<SchemaRef::Inline>(&schema.form)) {
      return inline_node->node && inline_node->node->nullable;
    }
    // Every form but Inline is taken to have a name; a new form without one would dereference null
    // here. A component that is not found counts as not nullable.
    const std::shared_ptr<const SchemaNode> node = context_.schemas.get(*schema.name());
    return node && node->nullable;
  }

  const SpecContext& context_;
  std::vector<std::string>& path_;
  std::vector<std::string> chain_;
  std::size_t own_budget_ = kMaxFieldsPerCall;
  std::size_t& budget_;
};

// Strings and "any" are not among these, so they keep whatever semantic type was found.
bool checks_kind(const ScalarKind& kind) {
  return std::holds_alternative<ScalarKind::Integer>(kind.form) ||
         std::holds_alternative<ScalarKind::Number>(kind.form) ||
         std::holds_alternative<ScalarKind::Boolean>(kind.form);
}

}  // namespace

Scalar any_scalar() {
  Scalar scalar;
  scalar.kind = {ScalarKind::Named{"any"}};
  return scalar;
}

ValueSpec value_spec(const SpecContext& context, const SchemaRef& schema, std::string_view field,
                     std::string_view owner, std::vector<std::string>& path) {
  return Expansion(context, path).value(schema, field, owner);
}

std::vector<FieldDef> object_fields(const std::vector<Property>& properties, const SpecContext& context,
                                    std::string_view owner, std::vector<std::string>& path) {
  return Expansion(context, path).fields(properties, owner);
}

ValueSpec scalar_spec(const profile::ConsolidationProfile& profile, const SchemaNode& node,
                      std::optional<SchemaKind> kind, std::string_view field, std::string_view owner) {
  if (!node.enum_values.empty()) return {ValueSpec::Enum{node.enum_values}};

  std::optional<types::FieldType> described;
  if (node.description) {
    if (auto hint = descriptions::hint(*node.description)) {
      using Hint = descriptions::DescriptionHint;
      if (auto* values = std::get_if<Hint::Values>(&hint->form)) return {ValueSpec::Enum{std::move(values->values)}};
      if (auto* constant = std::get_if<Hint::Constant>(&hint->form)) {
        Scalar scalar;
        // The constant is text, so the kind is String whatever kind the schema gave, and the
        // node's constraints are not carried over.
        scalar.kind = {ScalarKind::String{}};
        scalar.semantic = types::FieldType::Constant{json::Value(constant->value)};
        return {std::move(scalar)};
      }
      // Only Semantic is left at this point; std::get would throw for a further form of hint.
      described = std::move(std::get<Hint::Semantic>(hint->form).type);
    }
  }

  const KindRow row = kind_row(kind);
  Scalar base;
  base.kind = row.kind;
  base.constraints = node.constraints;
  base.shape = static_cast<std::uint8_t>(semantics::text_shape_of(field));

  std::optional<types::FieldType> semantic;
  // The profile ranks first, then the clues of the field, then its description. Only the winner is
  // tested against the kind below: if it does not fit, the field has no semantic type, and the
  // lower ranks are not tried.
  if (auto classified = profile.classify_field(field, {})) {
    semantic = std::move(classified->first);
  } else if (auto found = semantics::semantic_of(field, node.title ? std::string_view(*node.title) : row.word,
                                                 node.format, owner, node.examples)) {
    semantic = std::move(found);
  } else {
    semantic = std::move(described);
  }
  // A number or a truth value takes no text generator: an integer "responseTime" is no date.
  if (semantic && checks_kind(base.kind) && !semantics::suits_kind(base.kind, *semantic)) semantic.reset();
  base.semantic = std::move(semantic);
  return {std::move(base)};
}

}  // namespace tarnwhisk::schemas::openapi
