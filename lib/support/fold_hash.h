// A fast 64-bit hash of bytes with fixed constants and no key: the same in every process and run. Template identities
// and entity tags are built on it, so its bits are a contract. It protects nothing.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::support {

// The multiplier of the states built on `fold_bytes`.
inline constexpr std::uint64_t kFoldMultiplier = 0xf1357aea2e62a9c5;
// What a state adds after each text, so that texts written one after another stay apart.
inline constexpr std::uint64_t kFoldEndMark = 0xff;

// Reads each byte once; up to 16 bytes take no loop.
std::uint64_t fold_bytes(std::string_view bytes);

}  // namespace tarnwhisk::support
