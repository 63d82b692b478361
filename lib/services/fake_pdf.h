// The fake PDF service: a document from the caller's text or, without one, the plain preset, with a least page
// count, as base64 text.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error/error.h"

namespace tarnwhisk::services::fake_pdf {

// `pages` 0 acts as 1; above 10,000 fails.
Result<std::string> generate(std::uint32_t pages, const std::optional<std::string>& text);

}  // namespace tarnwhisk::services::fake_pdf
