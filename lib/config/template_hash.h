// How compilation reaches the template cache's hash, which the template layer defines: every template text is stored
// with it, and the renderer finds what it compiled under that key.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::config {

using TemplateHash = std::uint64_t (*)(std::string_view text);

}  // namespace tarnwhisk::config
