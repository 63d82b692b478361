// Base64 with the standard alphabet and padding (RFC 4648).

#pragma once

#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::support {

std::string base64_encode(std::string_view bytes);

// The alphabet with "-" and "_", and no padding.
std::string base64url_encode(std::string_view bytes);

// Strict: refuses white space, missing or misplaced padding, and bits left over in the last symbol.
Result<std::string> base64_decode(std::string_view text);

}  // namespace tarnwhisk::support
