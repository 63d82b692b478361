// What HTTP allows in header names and values, and which headers the servers own.

#pragma once

#include <string_view>

#include "net/http.h"

namespace tarnwhisk::net {

// A token: one or more of the characters that RFC 9110 allows in field names and methods.
bool is_token(std::string_view text);
bool is_token_char(char c);

// No control character other than tab; no NUL, CR or LF. Leading or trailing blanks are allowed, as the wire keeps
// them.
bool is_header_value(std::string_view text);

// A header value of a response as it goes out: text of characters below U+0100 a byte a character, as Latin-1 writes
// them and as clients read them, the reverse of how values are received; any other text as its UTF-8 bytes.
std::string outgoing_header_value(std::string_view text);

// A value of the Host header: a host name, an IPv4 address or an IP literal in brackets, each optionally with ":" and a
// port; or nothing, for a target that names no host. No user information, blanks or lists.
bool is_host_value(std::string_view text);

// True when every header of `headers` has a token name and a valid value.
bool are_valid_headers(const Headers& headers);

// Headers that describe one hop and have no place in an HTTP/2 message: connection, keep-alive, proxy-connection,
// transfer-encoding, upgrade (names in lower case).
bool is_connection_header(std::string_view lower_name);

}  // namespace tarnwhisk::net
