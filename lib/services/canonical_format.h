// The canonical text of a collection: what the collection model holds, written back with JSON bodies and templates
// laid out, JSON bodies of response sections held as structures, and one fixed key order in every object but those
// that a mock serves. Every mock loaded from it answers as before, up to the white space between JSON tokens. It
// depends only on what the model reads, never on the input's layout, comments or key order. Pure: no files, no state.
//
// A collection whose `json` bodies hold an integer beyond 64 bits is left as written, since the model would write
// that integer back as the nearest float.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::services {

// Where an object sits in a collection document, which decides the order of its keys.
enum class KeyContext : std::uint8_t { Root, Mock, Match, Response, Patch, Request, Other };

// The JSON text ends with one line feed; the YAML text as the writer gives it.
Result<std::string> format_json(std::string_view text);
Result<std::string> format_yaml(std::string_view text);

// Replaces the `body` text of each mock's response sections (`response` and each of `states`) that holds a JSON
// object or array, and is no template, by that structure. Nothing inside a body is touched.
void expand_json_body_values(json::Value& document);

// Orders the keys of every object in `value`, which sits in `context`, but inside the values that a mock serves as
// written (`body`, `json`, stream `data` and `send`, `vars`, constant field values), whose members keep their order.
void sort_keys_inner(json::Value& value, KeyContext context);

unsigned json_key_order(std::string_view key, KeyContext context);
KeyContext child_context(KeyContext context, std::string_view key);

}  // namespace tarnwhisk::services
