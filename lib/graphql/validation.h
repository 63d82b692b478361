// Validation of a request against a schema, before anything runs: the names are unique and known, the fields
// exist and their selections fit, the arguments and literals fit, the fragments are used, acyclic and able to
// apply, the directives are known and placed rightly, the variables are defined, used and allowed where they
// stand, and the fields of one response name can merge.
//
// The cost is bounded: each fragment is checked once, however often it is spread, and nesting through fragment
// spreads beyond the depth limit gives "The request is nested too deeply". The merge check compares at most 250,000
// pairs of fields and gathers at most 5,000,000 fields through fragments; a request that needs more gives "The
// request is too complex to validate".

#pragma once

#include <vector>

#include "graphql/ast.h"
#include "graphql/request_error.h"
#include "graphql/schema.h"

namespace tarnwhisk::graphql {

// Every failure found; none means the request is valid.
std::vector<RequestError> validate(const Schema& schema, const RequestDocument& document);

// Whether a value of type `sub` can stand where `super` is expected.
bool is_subtype(const Schema& schema, const TypeRef& sub, const TypeRef& super);

}  // namespace tarnwhisk::graphql
