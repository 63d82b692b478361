// The texts of reading failures, and the wording of the values they name.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "error/error.h"
#include "json/value.h"
#include "record/node.h"
#include "record/source.h"

namespace tarnwhisk::record {

// An unplaced failure; the map or sequence around it gives it a place.
inline TarnwhiskError unplaced(std::string text) { return {ErrorKind::Message, std::move(text)}; }

// A found value as "invalid type: {}, expected {}" names it: "boolean `true`", "integer `-1`", "floating point
// `100.0`", "string \"a\"", "sequence", "map", or `null_found`.
std::string describe(const Scalar& scalar, std::string_view null_found);
std::string describe(const Node& node, std::string_view null_found);
std::string describe(const json::Value& value);

// A float with the shortest digits that read back, and ".0" when it would look whole: "100.0", "2.5", "-0.0".
std::string describe_float(double number);

std::string invalid_type(std::string_view found, std::string_view expecting);
std::string invalid_value(std::string_view found, std::string_view expecting);
std::string invalid_length(std::size_t length, std::string_view expecting);

// The keys an unknown key was not: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_keys(std::span<const std::string_view> keys);

// A JSON value in the notation of the shortcut messages: Null, Bool(true), Number(5), String("a"),
// Array [Number(1)], Object {"a": Number(1)}.
std::string debug_notation(const json::Value& value);

}  // namespace tarnwhisk::record
