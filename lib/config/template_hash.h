// The 64-bit hash of a template text that keys the compiled-template cache. Compilation stores it beside each
// template text, and every render looks the template up by it, so its bits are a contract.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::config {

// How compilation reaches the hash: the streaming scripts take it as an argument.
using TemplateHash = std::uint64_t (*)(std::string_view text);

std::uint64_t template_hash(std::string_view text);

}  // namespace tarnwhisk::config
