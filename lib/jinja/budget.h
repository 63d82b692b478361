// What a render has used of the limits, shared by the renders nested inside it on the same thread.

#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "jinja/error.h"
#include "jinja/limits.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja {

struct Budget {
  std::uint64_t steps = 0;
  std::uint64_t work = 0;
  std::size_t macro_depth = 0;
  // The sources being rendered on this thread, outermost first: `rendering[0]` to `rendering[depth - 1]`.
  std::array<std::string_view, kMaxRenderDepth> rendering;
  std::size_t depth = 0;
  // Where the outermost render's frame is; the stack grows down from it.
  std::uintptr_t stack_base = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));

  // One loop iteration, macro call or inner render.
  Outcome<void> step() {
    if (++steps > kMaxSteps) return limit_exceeded("1000000 loop iterations, macro calls and renders");
    return {};
  }

  // Called before going deeper: a macro call or an inner render.
  Outcome<void> descend() const {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (stack_base > here && stack_base - here > kMaxStack) return limit_exceeded("2 MiB of native stack");
    return {};
  }

  Outcome<void> charge(std::uint64_t amount) {
    work += amount;
    if (work > kMaxWork) return limit_exceeded("268435456 units of work (bytes, values and operations)");
    return {};
  }
};

// The printed form, unless it would pass the size of a string.
inline Outcome<std::string> printed(const Value& value) {
  std::optional<std::string> text = value.printed_within(kMaxSize);
  if (!text) return limit_exceeded("64 MiB in one string");
  return *std::move(text);
}

// What an operation costs: the bytes of a string, the elements of an array or map, 1 for anything else.
inline std::uint64_t cost_of(const Value& value) {
  if (const std::string* text = value.if_string()) return text->size() + 1;
  if (const Array* array = value.if_array()) return array->size() + 1;
  if (const Map* map = value.if_map()) return map->size() + 1;
  return 1;
}

// Fails when a value built during a render grows too large or too deep.
inline Outcome<void> check_size(const Value& value) {
  if (const std::string* text = value.if_string(); text && text->size() > kMaxSize) {
    return limit_exceeded("64 MiB in one string");
  }
  if (const Array* array = value.if_array(); array && array->size() > kMaxArraySize) {
    return limit_exceeded("64 MiB in one array");
  }
  if (value.depth() > kMaxValueDepth) return limit_exceeded("values nest 256 deep");
  // Parts may be shared, so a value can be small in memory and still take an age to print or compare.
  if (value.weight() > kMaxParts) return limit_exceeded("16777216 parts in one value");
  return {};
}

}  // namespace tarnwhisk::jinja
