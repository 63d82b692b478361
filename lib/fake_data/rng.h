// The one random source of the process, and the seed that makes fake data reproducible.
//
// Every fake value is drawn through `TarnRng`. A draw takes, in this order: the stream that a `SeedScope` installed
// on the calling thread; else the process-wide seeded stream, behind a mutex held for one step; else a
// non-deterministic generator of the thread, seeded from the operating system. Both seeded streams are xoshiro256++
// expanded through SplitMix64, so one global seed and one order of draws give the same values in every run.
//
// The global seed is set explicitly (`set_seed`) or, once per process and lazily, from the decimal unsigned 64-bit
// value of the environment variable TARNWHISK_SEED: the variable is consumed by the first draw outside a scope, seed
// query, stream reset or render seed, and never once the seed has been set or cleared with `set_seed`.
//
// Reproducing streams depends on the exact procedure of each draw, so callers make one draw a statement and never
// hand `TarnRng` to a distribution of the standard library.

#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnwhisk::fake_data {

// A handle without state: every draw goes to the streams described above.
class TarnRng {
 public:
  std::uint64_t next_u64();

  // The upper half of one 64-bit step; the lower half is discarded.
  std::uint32_t next_u32();

  // An index in [low, high): one or two 32-bit draws while `high` is below 2^32, 64-bit draws above. The range must
  // not be empty. The result is not exactly uniform; streams are reproduced only by this procedure.
  std::uint64_t random_range(std::uint64_t low, std::uint64_t high);
  std::uint64_t random_range(std::uint64_t end) { return random_range(0, end); }

  // A 64-bit integer in [low, high), from 64-bit draws whatever the size of the range. The range must not be empty.
  template <typename T>
    requires std::integral<T> && (sizeof(T) == 8)
  T random_range_64(T low, T high) {
    const auto base = static_cast<std::uint64_t>(low);
    return static_cast<T>(base + draw_below_64(static_cast<std::uint64_t>(high) - base));
  }

  // The same over [low, high]. The full 64-bit range is one raw draw, read in `T`.
  template <typename T>
    requires std::integral<T> && (sizeof(T) == 8)
  T random_range_64_inclusive(T low, T high) {
    const auto base = static_cast<std::uint64_t>(low);
    const std::uint64_t size = static_cast<std::uint64_t>(high) - base + 1;
    if (size == 0) return static_cast<T>(next_u64());
    return static_cast<T>(base + draw_below_64(size));
  }

  // In [0, 1): the top 53 bits of a 64-bit draw, times 2^-53.
  double unit_real();

  // In [0, 1): the top 52 bits of a 64-bit draw as the mantissa of a real in [1, 2), minus 1. The form behind reals
  // in a range.
  double unit_real_52();

  // In [min, max): min + (max - min) × `unit_real_52`.
  double real_in_range(double min, double max);

  // The low 8 bits of a 32-bit draw.
  std::uint8_t random_byte();

  // Whether the top bit of a 32-bit draw is set.
  bool random_bool();

 private:
  std::uint64_t draw_below_64(std::uint64_t size);
};

// Installs a seeded stream on the calling thread for its lifetime, and gives back the thread's previous stream when
// it ends. Scopes nest and end in reverse order, so a value generated inside another's scope leaves the outer stream
// as it was. A scope built by default is unarmed and changes nothing: callers build one when no seed applies.
class SeedScope {
 public:
  SeedScope() = default;
  [[nodiscard]] static SeedScope install(std::uint64_t seed);

  SeedScope(SeedScope&& other) noexcept;
  SeedScope& operator=(SeedScope&&) = delete;
  ~SeedScope();

 private:
  // The words of the stream that was installed before, or none.
  std::optional<std::array<std::uint64_t, 4>> saved_;
  bool armed_ = false;
};

// Sets the global seed and starts the global stream over from it. Consumes nothing of TARNWHISK_SEED: a later first
// reading of the variable would replace this seed, which is why callers acting for a user go through `set_seed`.
void install_seed(std::uint64_t seed);

// Leaves seeded mode: draws outside scopes become non-deterministic and renders get no scope.
void clear_seed();

// Reads TARNWHISK_SEED the first time it is called in the process and installs its value; every later call does
// nothing. Concurrent first callers wait for the one that reads. Unset, non-UTF-8 or malformed text leaves the
// process as it was, silently.
void read_env_seed();

// Marks TARNWHISK_SEED consumed without reading it; nothing happens when it was read already.
void skip_env_seed();

// What a user's explicit choice does: the variable is never read afterwards, the seed is installed (or, without one,
// cleared) and the streams start over.
void set_seed(std::optional<std::uint64_t> seed);

// The global seed, after a first reading of the variable; none while unseeded.
std::optional<std::uint64_t> global_seed();

// The counter of `key` before this call increments it: 0 the first time after start or after `reset_streams`.
std::uint64_t next_ordinal(std::string_view key);

// Forgets every counter and, when seeded, starts the global stream over from the seed, as it was right after the seed
// was installed.
void reset_streams();

// The seed of the scope in which the next template render runs, or none when the process is unseeded. Each call
// numbers one render: all renders of the process share one counter, whatever their template or thread.
std::optional<std::uint64_t> next_render_seed();

// A version-4 UUID (RFC 4122 variant) from two 64-bit draws of one stream, taken together.
std::array<std::uint8_t, 16> uuid_v4();

}  // namespace tarnwhisk::fake_data
