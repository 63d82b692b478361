/*
 * Flattens a nested type reference into a base name plus a list of its wrappers, walking inward
 * until no inner type is left.
 */
#include "schemas/bind/graphql/type_shape.h"

#include <algorithm>

namespace tarnwhisk::schemas::bind::graphql {

namespace gql = tarnwhisk::graphql;

gql::TypeRef dyn_type_ref(const TypeRef& type) {
  gql::TypeRef converted;
  const TypeRef* at = &type;
  for (; at->inner(); at = at->inner()) {
    converted.wrappers.push_back(at->is_list() ? gql::TypeRef::Wrapper::List : gql::TypeRef::Wrapper::NonNull);
  }
  converted.name = at->name();
  // The walk collects wrappers outermost first, but the result holds them innermost first:
  // `[Book]!` gives NonNull, List, then List, NonNull.
  std::ranges::reverse(converted.wrappers);
  return converted;
}

}  // namespace tarnwhisk::schemas::bind::graphql
