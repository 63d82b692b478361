// Percent-encoding, and the form encoding of query strings built on it.

#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwhisk::support {

// Escapes every byte but letters, digits and "-._~", in upper-case hexadecimal.
std::string percent_encode(std::string_view bytes);

// Appends `bytes` with controls, non-ASCII bytes and those in `escaped` escaped.
void append_percent_encoded(std::string& out, std::string_view bytes, std::string_view escaped);

// The bytes, which need not be UTF-8. "+" stays, and so does a "%" that two hexadecimal digits do not follow.
std::string percent_decode(std::string_view text);

// A name or value of application/x-www-form-urlencoded: a space is "+". Decoding repairs ill-formed UTF-8.
std::string form_encode(std::string_view text);
std::string form_decode(std::string_view text);

// The decoded names and values of a query, in order. Empty pieces are skipped; a piece without "=" has the value "".
std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query);

}  // namespace tarnwhisk::support
