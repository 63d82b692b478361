// The identity of a template text in the compile caches.
//
// Mock compilation and the stream scripts store this hash beside each template text, and every render looks the
// compiled template up by it without reading the text again. The bits are a contract: a stored hash must mean the same
// text in every process, so the function never changes.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::templates {

std::uint64_t template_hash(std::string_view text);

}  // namespace tarnwhisk::templates
