// How a scalar field's value is made, from the scalar's name, the field's name and its description; and which
// semantic types a scalar kind can carry at all, so that no integer field is given an e-mail address.

#pragma once

#include <optional>
#include <string_view>

#include "core/world/model.h"
#include "types/field_type.h"

namespace tarnwhisk::spec {

// Whether values of `semantic` can be written as scalars of `kind`: text and identifiers take any type but the
// numeric ones; integers and numbers only numeric types or a numeric constant; booleans only a boolean constant or
// plain true/false; a scalar of a schema's own takes anything.
bool semantic_suits(const core::world::ScalarKind& kind, const types::FieldType& semantic);

// The kind that a GraphQL scalar name stands for: String, Int, Float, Boolean and ID, else a scalar of its own.
core::world::ScalarKind scalar_kind_of(std::string_view scalar_name);

// The spec of a field of GraphQL scalar type `scalar_name`. A description that names a constant or lists values
// decides at once; otherwise the field's name, then the description, suggest a semantic type, which stays only when
// it suits the kind.
core::world::ValueSpec scalar_spec(std::string_view scalar_name, std::string_view field_name,
                                   std::optional<std::string_view> description, std::string_view owner);

}  // namespace tarnwhisk::spec
