// An entry of a response's "errors": a message, the places in the request it concerns, and for a field error the
// path to the field in the response.

#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "graphql/ast.h"

namespace tarnwhisk::graphql {

// A response name, or an index into a list.
using PathSegment = std::variant<std::string, std::uint64_t>;

struct RequestError {
  std::string message;
  std::vector<Location> locations;
  std::vector<PathSegment> path;
};

}  // namespace tarnwhisk::graphql
