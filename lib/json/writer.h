// JSON text from values. Members keep their order; "/" and non-ASCII characters are written raw.

#pragma once

#include <string>
#include <string_view>

#include "json/value.h"

namespace tarnwhisk::json {

// How the exponent of a float reads: "1e+21", as JavaScript writes it, or "1e21".
enum class ExponentSign : bool { Plus, Bare };

// Compact text, without any white space.
std::string to_string(const Value& value, ExponentSign sign = ExponentSign::Plus);

// Two spaces a level, one member or element a line, no final line feed.
std::string to_pretty_string(const Value& value);

// Whether `text` is the compact text of `value` but for white space between tokens, so that writing a value read from
// it keeps every number and string as the text spells it.
bool writes_as(const Value& value, std::string_view text);

// `text` as a JSON string, with its quotes.
std::string quote(std::string_view text);

// The shortest digits that read back exactly: positional, with a fraction, for 1e-5 <= |x| < 1e16, else as in `2.5e-7`
// and `1e+16`. NaN and the infinities are "null".
std::string format_float(double number);

// The same, appended to `out`.
void write(std::string& out, const Value& value);
void write(std::string& out, const Object& object);
void write_quoted(std::string& out, std::string_view text);
void write_escaped(std::string& out, std::string_view text);  // A string's content, without the quotes.
void write_float(std::string& out, double number, ExponentSign sign = ExponentSign::Plus);

}  // namespace tarnwhisk::json
