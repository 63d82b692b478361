// YAML nodes as JSON values.
//
// A mapping becomes an object whose keys are the keys' texts as written, never resolved, in the order of the text; a
// key given again keeps its first place and takes the later value. A sequence becomes an array, a scalar what its
// resolved reading gives, an infinity or NaN null unless kept. An integer beyond 64 bits becomes the nearest float, as
// it does in JSON text, but past 128 bits only a decimal one does: another fails ("JSON number out of range"). A node
// with a local tag fails ("invalid type: enum, expected any valid JSON value").

#pragma once

#include <string_view>

#include "error/error.h"
#include "json/value.h"
#include "yaml/cursor.h"

namespace tarnwhisk::yaml {

// What an infinity or NaN becomes: null, which every JSON writer can print, or the number itself, for a value that
// goes back to YAML.
enum class NonFinite : bool { Null, Kept };

// The next node of `cursor`, read whole without recursion. `path` names the node in messages.
Result<json::Value> read_json(Cursor& cursor, std::string_view path = {}, NonFinite non_finite = NonFinite::Null);

// The one document of `text`; null for a text without any.
Result<json::Value> parse_json(std::string_view text, NonFinite non_finite = NonFinite::Null);

}  // namespace tarnwhisk::yaml
