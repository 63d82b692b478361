// What every fuzz target is written with:
//
//   FUZZ_TARGET(input) {
//     if (auto value = json::parse(input)) fuzz::require(json::parse(json::to_string(*value)).has_value());
//   }

#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace tarnwhisk::fuzz {

void run(std::string_view input);

// Reports the current input as a finding unless `property` holds.
inline void require(bool property) {
  if (!property) std::abort();
}

}  // namespace tarnwhisk::fuzz

#define FUZZ_TARGET(input)                                                            \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    tarnwhisk::fuzz::run({reinterpret_cast<const char*>(data), size});                \
    return 0;                                                                         \
  }                                                                                   \
  void tarnwhisk::fuzz::run(std::string_view input)
