// The small rules of the served REST protocol that stand apart from any operation: entity tags and their matching,
// how a query value and a sort piece are read, and the two bodies of an error answer.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"
#include "types/mock_definition.h"

namespace tarnwhisk::schemas::bind::rest {

// The strong tag of a representation: its compact JSON text hashed, as 16 hexadecimal digits between double quotes.
std::string etag_of(const json::Value& value);

// Whether an "if-match" or "if-none-match" value names `tag`: one of its comma-separated members is "*", the tag
// itself, or the tag behind any number of "W/".
bool matches_tag(std::string_view header, std::string_view tag);

// A query value as the answers read it: "+" is a space, then percent-decoded when that gives UTF-8.
std::string decoded(std::string_view text);

// One piece of a sort value: "name:desc" (or ":DESC") is "-name", any other "name:..." is "name", and a piece
// without ":" stays as it is.
std::string sort_key(std::string_view piece);

// An error answer: a problem document sent as "application/problem+json", or {"error": {"status", "message"}} with no
// headers.
types::DynamicResponse failure(bool problem_json, std::uint16_t status, std::string_view message);

// A success answer: the value's compact JSON text, no headers.
types::DynamicResponse ok(std::uint16_t status, const json::Value& value);

// The request header `name` (lower case) with white space trimmed; empty when absent.
std::string_view header_value(const types::RequestContext& request, std::string_view name);

}  // namespace tarnwhisk::schemas::bind::rest
