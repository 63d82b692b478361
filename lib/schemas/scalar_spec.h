// How a scalar field of a GraphQL schema gets its values, from the scalar's name, the field's name and its
// description.

#pragma once

#include <optional>
#include <string_view>

#include "core/world/model.h"

namespace tarnwhisk::schemas {

// The kind that a GraphQL scalar name stands for: String, Int, Float, Boolean and ID, else a scalar of its own.
core::world::ScalarKind scalar_kind_of(std::string_view scalar_name);

// The spec of a field of GraphQL scalar type `scalar_name`. A description that names a constant or lists values
// decides at once; otherwise the field's name, then the description, suggest a semantic type, which stays only when
// it suits the kind (no e-mail address for an Int).
core::world::ValueSpec scalar_spec(std::string_view scalar_name, std::string_view field_name,
                                   std::optional<std::string_view> description, std::string_view owner);

}  // namespace tarnwhisk::schemas
