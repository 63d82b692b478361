// Hints read from the prose of a field's description: a fixed value ("is always 'beta'"), the values it takes
// ("one of: small, medium, large", quoted examples), or words that say what it is ("an ISO 8601 timestamp").
//
// Phrases are found anywhere, inside longer words too. Pure functions.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "types/field_type.h"

namespace tarnwhisk::schemas::descriptions {

struct DescriptionHint {
  struct Constant {
    std::string value;
  };
  struct Values {
    std::vector<std::string> values;
  };
  struct Semantic {
    types::FieldType type;
  };
  std::variant<Constant, Values, Semantic> form;
};

std::optional<DescriptionHint> hint(std::string_view description);

// Whether a piece of description can be a literal value: short, few words, and no sentence punctuation unless it
// also holds "/" or "-" (a date, a version).
bool is_value_like(std::string_view text);

}  // namespace tarnwhisk::schemas::descriptions
