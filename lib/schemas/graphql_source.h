// Reading the text of a GraphQL schema file into its `ParsedSchema`, strictly or leniently.
//
// Strict reading refuses SDL that does not parse, naming up to five descriptions with unescaped double quotes when
// those are what broke it. Lenient reading repairs such descriptions and parses again, and reports what it repaired.

#pragma once

#include <string_view>
#include <vector>

#include "error/error.h"
#include "schemas/parsed_schema.h"

namespace tarnwhisk::schemas {

struct GraphqlRead {
  ParsedSchema schema;
  // The descriptions that lenient reading repaired, in line order; empty when the text parsed as it was.
  std::vector<SdlDefect> repaired;
};

Result<GraphqlRead> read_graphql(std::string_view text, bool lenient);

}  // namespace tarnwhisk::schemas
