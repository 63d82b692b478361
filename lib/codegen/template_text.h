// Pieces of generated template text that come from recordings. A recorded text may hold anything: quotes and
// backslashes that would break the JSON, and "{{" or "{%" that the template engine would run. These helpers write it
// so that it comes back from the render as data. Harmless text is written as it stands.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tarnwhisk::codegen {

// The content of a JSON string, without its quotes. A "{" before "{", "%" or "#", or at the end, is written \u007b, so
// that no template tag opens, whatever follows.
std::string json_string_content(std::string_view text);

// Compact JSON text, with strings written as `json_string_content` does; "null" for what JSON cannot hold.
std::string json_value_text(const json::Value& value);

// A string literal of the template language, in double quotes.
std::string template_string(std::string_view text);

// One step of a variable path: ".id", or "['x-id']" for a name that is not a plain identifier.
std::string access(std::string_view segment);

// One member of a generated JSON object, "\"name\": expression", written only when its `present` test holds.
struct MemberText {
  std::string text;
  std::optional<std::string> present;
};

// The members joined by `separator`, which stands only between members that are written.
std::string join_members(const std::vector<MemberText>& members, std::string_view separator);

}  // namespace tarnwhisk::codegen
