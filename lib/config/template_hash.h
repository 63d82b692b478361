// How compilation reaches the template cache's hash: the response and stream compilers take it as an argument, so
// that they can be tested without the template engine.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::config {

using TemplateHash = std::uint64_t (*)(std::string_view text);

}  // namespace tarnwhisk::config
