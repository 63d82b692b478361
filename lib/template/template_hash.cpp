/*
 * Folds the text's bytes into one number, then mixes in an end mark and rotates the bits.
 */
#include "template/template_hash.h"

#include <bit>

#include "support/fold_hash.h"

namespace tarnwhisk::templates {

std::uint64_t template_hash(std::string_view text) {
  using support::kFoldMultiplier;
  return std::rotl((support::fold_bytes(text) * kFoldMultiplier + support::kFoldEndMark) * kFoldMultiplier, 26);
}

}  // namespace tarnwhisk::templates
