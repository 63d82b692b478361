/*
 * Folds each text into one running 64-bit state, with unsigned arithmetic that wraps on overflow,
 * and rotates it on reading.
 */
#include "schemas/bind/text_hash.h"

#include <bit>

#include "support/fold_hash.h"

namespace tarnwhisk::schemas::bind {

void TextHash::write(std::string_view text) {
  state_ = (state_ + support::fold_bytes(text)) * support::kFoldMultiplier;
  state_ = (state_ + support::kFoldEndMark) * support::kFoldMultiplier;
}

// Leaves the state unchanged, so more texts can be written afterwards.
std::uint64_t TextHash::finish() const { return std::rotl(state_, 26); }

std::uint64_t text_hash(std::string_view text) {
  TextHash hash;
  hash.write(text);
  return hash.finish();
}

}  // namespace tarnwhisk::schemas::bind
