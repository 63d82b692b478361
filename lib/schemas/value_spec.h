// The value specification of one field of an OpenAPI schema: a relation when the schema names an entity type, an
// object of its own fields, a list, an enumeration, or a scalar with its kind, bounds, text shape and meaning.
//
// Expansion is bounded: objects nest at most 4 deep along one path, a component met again along the path is not
// expanded again, and a component that reaches itself through `items` or a first alternative with no object between
// is the "any" scalar. Pure functions; the context is only read.

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/model.h"
#include "profile/consolidation_profile.h"
#include "schemas/schema.h"
#include "support/string_map.h"

namespace tarnwhisk::schemas::openapi {

struct SpecContext {
  const SchemaBook& schemas;
  // The entity types being inferred: a reference to one of them is a relation, never expanded.
  const support::SortedSet& entity_names;
  // Asked first for a field's type.
  const profile::ConsolidationProfile& profile;
  // The fields that the calls on this context may still make, shared by all of them; each call has a budget of its
  // own when this is null. Past the budget, nested objects have no fields; the properties of an object already being
  // expanded all stay.
  std::size_t* field_budget = nullptr;
};

// The fields one call makes at most: four levels of objects with many properties each could otherwise ask for a
// number of fields that grows with the fourth power of a document's width.
inline constexpr std::size_t kMaxFieldsPerCall = 100000;

// The relations read from schema references carry this origin kind.
inline constexpr std::uint8_t kSchemaReferenceOrigin = 4;

// The scalar of a schema that cannot be found, and of the elements of an array without `items`.
core::world::Scalar any_scalar();

// `owner` is the entity type on whose behalf the field is described; `path` the labels of the objects being
// expanded, outermost first, left as it was found.
core::world::ValueSpec value_spec(const SpecContext& context, const SchemaRef& schema, std::string_view field,
                                  std::string_view owner, std::vector<std::string>& path);

// One field per property, in property order.
std::vector<core::world::FieldDef> object_fields(const std::vector<Property>& properties, const SpecContext& context,
                                                 std::string_view owner, std::vector<std::string>& path);

// An `Enum` or a `Scalar` for a schema of a scalar kind; no kind stands for "any".
core::world::ValueSpec scalar_spec(const profile::ConsolidationProfile& profile, const SchemaNode& node,
                                   std::optional<SchemaKind> kind, std::string_view field, std::string_view owner);

}  // namespace tarnwhisk::schemas::openapi
