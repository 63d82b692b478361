#include "schemas/scalar_spec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphql/scalar_result.h"
#include "schemas/descriptions.h"
#include "schemas/semantics.h"

namespace tarnwhisk::schemas {

namespace world = core::world;

namespace {

using types::FieldType;

constexpr auto kMinInt = std::numeric_limits<std::int32_t>::min();
constexpr auto kMaxInt = std::numeric_limits<std::int32_t>::max();

// What a described text stands for as a value of the scalar: a number for an Int or a Float that it spells, a
// boolean for a Boolean that reads true or false, itself for any other scalar; none when it stands for no value of
// the scalar.
std::optional<json::Value> described_value(std::string_view scalar_name, const std::string& text) {
  if (scalar_name == "Boolean") {
    if (text == "true" || text == "false") return json::Value(text == "true");
    return std::nullopt;
  }
  if (scalar_name != "Int" && scalar_name != "Float") return json::Value(text);
  auto value = graphql::scalar_result(scalar_name, json::Value(text));
  if (!value) return std::nullopt;
  return *std::move(value);
}

// A semantic type of numbers as an Int makes them: whole numbers within 32 bits. None when nothing of it is left.
std::optional<FieldType> as_int(FieldType semantic) {
  const auto clamp = [](std::optional<std::int64_t> bound) -> std::optional<std::int64_t> {
    if (!bound) return std::nullopt;
    return std::clamp<std::int64_t>(*bound, kMinInt, kMaxInt);
  };
  if (auto* integer = semantic.get_if<FieldType::Integer>()) {
    return FieldType{FieldType::Integer{clamp(integer->min), clamp(integer->max)}};
  }
  if (const auto* real = semantic.get_if<FieldType::Float>()) {
    const auto whole = [&](std::optional<double> bound, double (*round)(double)) -> std::optional<std::int64_t> {
      if (!bound) return std::nullopt;
      return clamp(static_cast<std::int64_t>(std::clamp<double>(round(*bound), kMinInt, kMaxInt)));
    };
    return FieldType{FieldType::Integer{whole(real->min, std::ceil), whole(real->max, std::floor)}};
  }
  if (const auto* constant = semantic.get_if<FieldType::Constant>()) {
    if (!graphql::scalar_result("Int", constant->value) || !constant->value.is_number()) return std::nullopt;
  }
  return semantic;
}

}  // namespace

world::ScalarKind scalar_kind_of(std::string_view scalar_name) {
  if (scalar_name == "String") return {world::ScalarKind::String{}};
  if (scalar_name == "Int") return {world::ScalarKind::Integer{}};
  if (scalar_name == "Float") return {world::ScalarKind::Number{}};
  if (scalar_name == "Boolean") return {world::ScalarKind::Boolean{}};
  if (scalar_name == "ID") return {world::ScalarKind::Id{}};
  return {world::ScalarKind::Named{std::string(scalar_name)}};
}

world::ValueSpec scalar_spec(std::string_view scalar_name, std::string_view field_name,
                             std::optional<std::string_view> description, std::string_view owner) {
  using Hint = descriptions::DescriptionHint;
  std::optional<FieldType> described;
  if (description) {
    if (auto hint = descriptions::hint(*description)) {
      // A constant or a list of values that the scalar cannot hold says nothing of the field.
      if (auto* constant = std::get_if<Hint::Constant>(&hint->form)) {
        if (auto value = described_value(scalar_name, constant->value)) {
          const bool text = value->is_string();
          return {world::Scalar{
              .semantic = FieldType{FieldType::Constant{*std::move(value)}},
              .kind = text ? world::ScalarKind{world::ScalarKind::String{}} : scalar_kind_of(scalar_name)}};
        }
      } else if (auto* values = std::get_if<Hint::Values>(&hint->form)) {
        // Values are drawn as texts, which only a Boolean never takes.
        const bool fit = scalar_name != "Boolean" && std::ranges::all_of(values->values, [&](const std::string& value) {
                           return described_value(scalar_name, value).has_value();
                         });
        if (fit) return {world::ValueSpec::Enum{std::move(values->values)}};
      } else {
        described = std::get<Hint::Semantic>(std::move(hint->form)).type;
      }
    }
  }
  world::Scalar scalar{.kind = scalar_kind_of(scalar_name),
                       .shape = static_cast<std::uint8_t>(semantics::text_shape_of(field_name))};
  // The field's own name says more than its description.
  scalar.semantic = semantics::semantic_of(field_name, scalar_name, std::nullopt, owner, {});
  if (!scalar.semantic) scalar.semantic = std::move(described);
  if (scalar.semantic && !semantics::suits_kind(scalar.kind, *scalar.semantic)) scalar.semantic.reset();
  if (scalar.semantic && scalar.kind.is_integer()) scalar.semantic = as_int(*std::move(scalar.semantic));
  return {std::move(scalar)};
}

}  // namespace tarnwhisk::schemas
