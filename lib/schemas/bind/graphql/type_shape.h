// The shape of a schema's type reference as the served API reads it, and the same reference in the executor's form.

#pragma once

#include "graphql/ast.h"
#include "schemas/parsed_schema.h"

namespace tarnwhisk::schemas::bind::graphql {

// A list, or a non-null list: only the outermost non-null wrapper is looked through.
inline bool is_list(const TypeRef& type) { return type.is_list() || (type.is_non_null() && type.inner()->is_list()); }

inline bool is_required(const TypeRef& type) { return type.is_non_null(); }

// The same nesting of wrappers around the same name.
tarnwhisk::graphql::TypeRef dyn_type_ref(const TypeRef& type);

}  // namespace tarnwhisk::schemas::bind::graphql
