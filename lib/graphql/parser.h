// Parsers of the two kinds of GraphQL document: requests and schemas. They check syntax only.
//
// Nesting of selections, values and types is bounded: beyond `kMaxDepth` levels a document is refused with
// "The request is nested too deeply" (or "The schema is nested too deeply"), so that no input recurses without
// bound. A request that holds type-system definitions is refused.

#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "error/error.h"
#include "graphql/ast.h"
#include "graphql/request_error.h"

namespace tarnwhisk::graphql {

inline constexpr std::size_t kMaxDepth = 128;

Result<RequestDocument> parse_request(std::string_view source);

// The same, with the place of a failure apart from its text, for a response's "errors".
std::expected<RequestDocument, RequestError> read_request(std::string_view source);
Result<SchemaDocument> parse_schema(std::string_view source);

// A constant value alone, as in a default value: "[1, {a: \"x\"}]".
Result<Value> parse_value(std::string_view source);

}  // namespace tarnwhisk::graphql
