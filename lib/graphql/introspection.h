// The introspection types (`__Schema`, `__Type` …) and the meta-fields `__schema`, `__type` and `__typename`, as
// ordinary types and fields whose resolvers read the schema they belong to.

#pragma once

#include <vector>

#include "graphql/schema.h"

namespace tarnwhisk::graphql {

// The built-in directives: skip, include, deprecated, specifiedBy.
std::vector<DirectiveType> builtin_directives();

std::vector<Type> introspection_types(const Schema& schema);
Field schema_meta_field(const Schema& schema);
Field type_meta_field(const Schema& schema);
Field typename_meta_field();

}  // namespace tarnwhisk::graphql
