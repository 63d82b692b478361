/*
 * Chooses the value spec of one GraphQL scalar field. A hint in the description can settle the
 * spec at once; failing that, a scalar is built from the type name, and a semantic type is sought
 * first from the field name and then from the description's hint. The last step drops a semantic
 * type that the scalar's kind cannot carry.
 */
#include "spec/scalar_spec.h"

#include "spec/descriptions.h"
#include "spec/semantics.h"

namespace tarnwhisk::spec {

namespace world = core::world;

world::ScalarKind scalar_kind_of(std::string_view scalar_name) {
  if (scalar_name == "String") return {world::ScalarKind::String{}};
  if (scalar_name == "Int") return {world::ScalarKind::Integer{}};
  if (scalar_name == "Float") return {world::ScalarKind::Number{}};
  if (scalar_name == "Boolean") return {world::ScalarKind::Boolean{}};
  if (scalar_name == "ID") return {world::ScalarKind::Id{}};
  // Names match exactly, so `string` lands here and keeps its spelling.
  return {world::ScalarKind::Named{std::string(scalar_name)}};
}

world::ValueSpec scalar_spec(std::string_view scalar_name, std::string_view field_name,
                             std::optional<std::string_view> description, std::string_view owner) {
  using Hint = descriptions::DescriptionHint;
  std::optional<types::FieldType> described;
  if (description) {
    if (auto hint = descriptions::hint(*description)) {
      if (auto* constant = std::get_if<Hint::Constant>(&hint->form)) {
        return {world::Scalar{.semantic = types::FieldType{types::FieldType::Constant{json::Value(constant->value)}},
                              .kind = {world::ScalarKind::String{}}}};
      }
      if (auto* values = std::get_if<Hint::Values>(&hint->form)) {
        return {world::ValueSpec::Enum{std::move(values->values)}};
      }
      // Constants and value lists have returned by now, so a semantic type is the form left.
      described = std::get<Hint::Semantic>(std::move(hint->form)).type;
    }
  }
  world::Scalar scalar{.kind = scalar_kind_of(scalar_name),
                       .shape = static_cast<std::uint8_t>(semantics::text_shape_of(field_name))};
  // The field's own name says more than its description.
  scalar.semantic = semantics::semantic_of(field_name, scalar_name, std::nullopt, owner, {});
  if (!scalar.semantic) scalar.semantic = std::move(described);
  // When the field's name gave the rejected type, the description's is not tried in its place.
  if (scalar.semantic && !semantics::suits_kind(scalar.kind, *scalar.semantic)) scalar.semantic.reset();
  return {std::move(scalar)};
}

}  // namespace tarnwhisk::spec
