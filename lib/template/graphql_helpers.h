// Functions that build the fixed shapes of GraphQL answers: an error response, and introspection answers for one type
// or for the schema. Pure: they read only their arguments.
//
// A text argument counts only when it is a string; an optional one of another kind is left out or replaced by its
// default, never an error.

#pragma once

#include "jinja/environment.h"

namespace tarnwhisk::templates {

// `graphql_error`, `graphql_field_error`, `graphql_type`, `graphql_schema`.
void add_graphql_helpers(jinja::Environment& environment);

}  // namespace tarnwhisk::templates
