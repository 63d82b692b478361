// How far a template may go. Requests feed templates, so none may crash, hang or exhaust the process: a render that
// reaches one of these fails with "Limit exceeded: …".

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jinja/error.h"

namespace tarnwhisk::jinja {

// Blocks and expressions, while compiling.
inline constexpr std::size_t kMaxNesting = 128;
// Tokens of one template, which bounds what its compiled form takes: a few hundred bytes a token at most.
inline constexpr std::size_t kMaxTokens = 1'000'000;

inline constexpr std::size_t kMaxRangeSize = 100'000;
// Loop iterations, macro calls and inner renders, together, in a render and all the renders inside it.
inline constexpr std::uint64_t kMaxSteps = 1'000'000;
inline constexpr std::size_t kMaxMacroDepth = 32;
inline constexpr std::uint32_t kMaxValueDepth = 256;
// Bytes of output, and of any one string; elements of any one array, each counted as 32 bytes.
inline constexpr std::size_t kMaxSize = std::size_t{64} << 20;
inline constexpr std::size_t kMaxArraySize = kMaxSize / 32;
// Values inside any one value built by a render, counting a shared part each time it occurs.
inline constexpr std::uint64_t kMaxParts = std::uint64_t{1} << 24;
inline constexpr std::size_t kMaxRenderDepth = 16;
// Native stack that macro calls and inner renders may take, below where the outermost render began. The counts
// above keep ordinary templates far from it; it stops what they allow together on a thread with a small stack, or in
// a build whose frames are large.
inline constexpr std::size_t kMaxStack = std::size_t{2} << 20;
// Work, in a render and all the renders inside it: each byte or value that an operation reads or builds counts one,
// and each statement, expression and step counts `kOperationCost`. It stops the loops that stay within the counts
// above but repeat costly work, on large values or in long bodies.
inline constexpr std::uint64_t kMaxWork = std::uint64_t{1} << 28;
inline constexpr std::uint64_t kOperationCost = 8;

inline std::unexpected<Error> limit_exceeded(std::string_view which) {
  return render_error("Limit exceeded: {}", which);
}

}  // namespace tarnwhisk::jinja
