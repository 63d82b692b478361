/*
 * Checks sizes and bounds before touching `TarnRng`, so a rejected request consumes nothing of the
 * random streams.
 */
#include "fake_data/range.h"

#include <fmt/format.h>

#include "fake_data/rng.h"

namespace tarnwhisk::fake_data {
namespace {

Failure empty_range() { return Failure(TarnwhiskError::msg("cannot sample empty range")); }

}  // namespace

Result<void> check_size(std::string_view what, std::uint64_t size, std::uint64_t limit) {
  if (size <= limit) return {};
  return Failure(TarnwhiskError::msg(fmt::format("{} {} is too large (at most {})", what, size, limit)));
}

Result<std::int64_t> integer_in(std::int64_t min, std::int64_t max) {
  if (max < min) return empty_range();
  return TarnRng().random_range_64_inclusive(min, max);
}

Result<double> real_in(double min, double max) {
  // The negated test also rejects NaN, for which every ordered comparison is false; `max < min`
  // would let it through.
  if (!(min <= max)) return empty_range();
  // Finite bounds can still overflow: from -1e308 to 1e308 the width would be 2e308, which becomes
  // infinity.
  if (!__builtin_isfinite(max - min)) {
    return Failure(
        TarnwhiskError::msg(fmt::format("cannot sample the range from {} to {}: its width is not finite", min, max)));
  }
  return TarnRng().real_in_range(min, max);
}

}  // namespace tarnwhisk::fake_data
