// YAML nodes as JSON values.
//
// A mapping becomes an object whose keys are the keys' texts as written, never resolved, in the order of the text; a
// key given again keeps its first place and takes the later value. A sequence becomes an array, a scalar what its
// resolved reading gives, an infinity or NaN null. A node with a local tag fails ("invalid type: enum, expected any
// valid JSON value"), as does an integer beyond 64 bits ("JSON number out of range").

#pragma once

#include <string_view>

#include "error/error.h"
#include "json/value.h"
#include "yaml/cursor.h"

namespace tarnwhisk::yaml {

// The next node of `cursor`, read whole without recursion. `path` names the node in messages.
Result<json::Value> read_json(Cursor& cursor, std::string_view path = {});

// The one document of `text`; null for a text without any.
Result<json::Value> parse_json(std::string_view text);

}  // namespace tarnwhisk::yaml
