// Reading a parsed SDL document into a `ParsedSchema`, and the scan that finds and repairs one-line descriptions
// with unescaped double quotes, the usual fault of hand-written SDL.
//
// Both are pure functions that never fail.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphql/ast.h"
#include "schemas/parsed_schema.h"

namespace tarnwhisk::schemas {

namespace sdl {

// The schema of a document. Definitions apply in document order: a later schema definition replaces the roots it
// names, a later plain definition of a name replaces the earlier one, and extensions are laid over the definitions
// afterwards, in document order, wherever they stand (an extension of a name never defined defines it). Of repeated
// fields, input fields or arguments the first wins. Roots no schema definition names default to the types named
// Query, Mutation and Subscription when those exist. A rule of the schema language that the document breaks is kept
// as the schema's `fault`.
ParsedSchema from_document(const graphql::SchemaDocument& document);

FieldDefinition field(const graphql::FieldDefinition& definition);
InputValueDefinition input_value(const graphql::InputValueDefinition& definition);
TypeRef type_ref(const graphql::TypeRef& type);
// The reason of the first `@deprecated`: a string's content, or any other value's literal text.
std::optional<std::string> deprecation_reason(const std::vector<graphql::Directive>& directives);

}  // namespace sdl

namespace defects {

struct Scan {
  // In line order.
  std::vector<SdlDefect> defects;
  // The text with every defective line's inner quotes escaped; lines end in "\n".
  std::string repaired;
};

// Finds the lines that hold a whole one-line description ("…") with an unescaped double quote inside, outside block
// strings. It reads lines, not GraphQL: a string default alone on its line counts as a description too.
Scan scan(std::string_view text);

}  // namespace defects

}  // namespace tarnwhisk::schemas
