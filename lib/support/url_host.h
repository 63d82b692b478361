// The host of a URL, in the one spelling that the WHATWG URL Standard gives it.

#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::support {

// The host of a web scheme: a lower-case ASCII domain (Punycode where needed), a dotted IPv4 address, or an IPv6
// address in brackets. International names are folded and normalised as browsers do, and each label is held to one
// writing direction; which scripts they mix is not judged.
Result<std::string> parse_host(std::string_view text);

// The host of any other scheme, which keeps its spelling unless it is an IPv6 address.
Result<std::string> parse_opaque_host(std::string_view text);

}  // namespace tarnwhisk::support
