// A 64-bit hash of texts with fixed constants and no key, so that what it computes repeats in every process and run:
// the entity tags of served representations, and the ordinals that seed values generated for a request. It is fast
// and non-cryptographic; it protects nothing.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::schemas::bind {

class TextHash {
 public:
  // Adds one text, followed by an end mark, so that ("ab", "c") and ("a", "bc") differ.
  void write(std::string_view text);
  std::uint64_t finish() const;

 private:
  std::uint64_t state_ = 0;
};

// One text written from the start.
std::uint64_t text_hash(std::string_view text);

}  // namespace tarnwhisk::schemas::bind
