// The rules of the schema language that a document keeps before it describes a schema at all: each type, field,
// argument, enum value, input field and directive is defined once; a type names each interface it implements once,
// and a union each member; there is one schema definition, naming each root once; only a type that is defined is
// extended, and by its own kind; each directive used is defined, stands where its definition lets it, once at a place
// unless it is repeatable, and is given the arguments it declares and every one it requires; a required argument or
// input field is not deprecated, and a one-of input type's fields are nullable without defaults.
//
// These are the rules that GraphQL clients hold a schema document to. The rules of the schema that the document
// describes (types that exist, interfaces that fit) are `Schema::make`'s.

#pragma once

#include "error/error.h"
#include "graphql/ast.h"

namespace tarnwhisk::graphql {

// The first rule that the document breaks, with its place; the built-in directives are known, and `@oneOf`.
Result<void> check_schema_document(const SchemaDocument& document);

}  // namespace tarnwhisk::graphql
