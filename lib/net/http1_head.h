// The head of an HTTP/1.1 response, written by hand into a reused buffer.

#pragma once

#include <string>

#include "net/framing.h"
#include "net/http.h"

namespace tarnwhisk::net {

enum class BodyEncoding : std::uint8_t { None, Length, Chunked, UntilClose };

// Appends the status line, the handler's headers (names in lower case, framing headers and every `date` after the
// first left out), the server's date unless the handler gave one, the framing of `encoding` and a `connection` header
// of the value `connection` unless that is empty, then the blank line.
void write_http1_head(std::string& out, const Response& response, const Framing& framing, BodyEncoding encoding,
                      std::string_view connection);

// The standard reason phrase of a status ("Not Found"), or empty for a status without one.
std::string_view reason_phrase(std::uint16_t status);

}  // namespace tarnwhisk::net
