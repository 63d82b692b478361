#include "spec/scalar_spec.h"

namespace tarnwhisk::spec {

namespace world = core::world;

namespace {

bool is_numeric(const types::FieldType& semantic) {
  return semantic.is<types::FieldType::Sequence>() || semantic.is<types::FieldType::Integer>() ||
         semantic.is<types::FieldType::Float>();
}

const json::Value* constant_of(const types::FieldType& semantic) {
  const auto* constant = semantic.get_if<types::FieldType::Constant>();
  return constant ? &constant->value : nullptr;
}

}  // namespace

bool semantic_suits(const world::ScalarKind& kind, const types::FieldType& semantic) {
  return std::visit(
      [&]<typename Kind>(const Kind&) {
        if constexpr (std::is_same_v<Kind, world::ScalarKind::String> || std::is_same_v<Kind, world::ScalarKind::Id>) {
          return !is_numeric(semantic);
        } else if constexpr (std::is_same_v<Kind, world::ScalarKind::Integer> ||
                             std::is_same_v<Kind, world::ScalarKind::Number>) {
          const json::Value* constant = constant_of(semantic);
          return is_numeric(semantic) || (constant && constant->is_number());
        } else if constexpr (std::is_same_v<Kind, world::ScalarKind::Boolean>) {
          const json::Value* constant = constant_of(semantic);
          const auto* boolean = semantic.get_if<types::FieldType::Boolean>();
          return (constant && constant->is_bool()) || (boolean && boolean->spelling == types::BooleanSpelling::Plain);
        } else {
          return true;
        }
      },
      kind.form);
}

world::ScalarKind scalar_kind_of(std::string_view scalar_name) {
  if (scalar_name == "String") return {world::ScalarKind::String{}};
  if (scalar_name == "Int") return {world::ScalarKind::Integer{}};
  if (scalar_name == "Float") return {world::ScalarKind::Number{}};
  if (scalar_name == "Boolean") return {world::ScalarKind::Boolean{}};
  if (scalar_name == "ID") return {world::ScalarKind::Id{}};
  return {world::ScalarKind::Named{std::string(scalar_name)}};
}

}  // namespace tarnwhisk::spec
