/*
 * Routes draws to one of three kinds of stream and keeps the seed and the counters that make the
 * seeded ones repeatable. The number methods of `TarnRng` and `uuid_v4` end in `draw`, which picks
 * the stream and lends it to a small step function. A step must not draw again through `TarnRng`,
 * since the global mutex may be held. Renders do not use the global stream for their seed:
 * `next_render_seed` mixes the global seed with a shared ordinal, and a `SeedScope` can then
 * expand the result on the rendering thread.
 */
#include "fake_data/rng.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include <sys/random.h>

#include "fake_data/xoshiro.h"
#include "support/hash.h"
#include "support/number.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data {
namespace {

// Keeps the global stream apart from the render streams derived from the same seed.
constexpr std::uint64_t kGlobalStreamMix = 0xb32d241241621895;
constexpr std::uint64_t kRenderMix = 0x99982a2622fc5456;
// All renders count under this one key, so a caller passing the same text to `next_ordinal` would
// take numbers from them.
constexpr std::string_view kRenderOrdinalKey = "<anonymous>";

// Installed by `SeedScope` only.
constinit thread_local std::optional<Xoshiro256> local_stream;

// `stream` is read and changed only with `mutex` held. `present` is written under it too but read
// without it, so a reader must test `stream` again after locking.
struct GlobalStream {
  std::mutex mutex;
  std::optional<Xoshiro256> stream;
  // Mirrors whether `stream` is present, so that unseeded draws need not take the mutex.
  std::atomic<bool> present = false;
};
constinit GlobalStream global_stream;

// Meaningful only while `global_seed_set` is true: `clear_seed` leaves the old number here.
constinit std::atomic<std::uint64_t> global_seed_value = 0;
constinit std::atomic<bool> global_seed_set = false;

std::once_flag env_read;

Xoshiro256 global_stream_of(std::uint64_t seed) {
  return Xoshiro256::expand(support::splitmix64(seed ^ kGlobalStreamMix));
}

void restart_global_stream(std::uint64_t seed) {
  const std::lock_guard lock(global_stream.mutex);
  global_stream.stream = global_stream_of(seed);
  global_stream.present.store(true, std::memory_order_release);
}

Xoshiro256 stream_from_entropy() {
  Xoshiro256::Words words{};
  auto* bytes = reinterpret_cast<char*>(words.data());
  std::size_t filled = 0;
  while (filled < sizeof(words)) {
    // `getrandom` may give fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `filled`. Any other error leaves the words short and selects the fallback below.
    const ssize_t got = getrandom(bytes + filled, sizeof(words) - filled, 0);
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled < sizeof(words)) {
    // No entropy from the system: the clock and this thread still keep threads and runs apart.
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return Xoshiro256::expand(now ^ support::mix64(thread) ^ reinterpret_cast<std::uintptr_t>(&words));
  }
  return Xoshiro256::from_words(words);
}

Xoshiro256& entropy_stream() {
  constinit thread_local std::optional<Xoshiro256> stream;
  if (!stream) stream = stream_from_entropy();
  return *stream;
}

// Runs `steps` on the stream that serves this thread's draw, holding the global mutex throughout when that stream
// serves.
template <typename Steps>
auto draw(Steps steps) {
  // A scoped stream belongs to this thread alone, so it needs no lock and leaves the environment
  // variable unread.
  if (local_stream) return steps(*local_stream);
  // Must come before the lock: a first reading may reach `install_seed`, which locks the same
  // non-recursive mutex.
  read_env_seed();
  if (global_stream.present.load(std::memory_order_acquire)) {
    const std::lock_guard lock(global_stream.mutex);
    // `clear_seed` may have run between the test of `present` and the lock; the draw then falls
    // through to the entropy stream.
    if (global_stream.stream) return steps(*global_stream.stream);
  }
  return steps(entropy_stream());
}

// The process-wide counters, sharded so that counters of different keys rarely share a lock.
class Ordinals {
 public:
  std::uint64_t next(std::string_view key) {
    Shard& shard = shard_of(key);
    {
      // A shared lock is enough for a known key: the increment is atomic, and the lock only keeps
      // `clear` from destroying the counter meanwhile.
      const std::shared_lock lock(shard.mutex);
      if (const auto* counter = support::lookup(shard.counters, key)) {
        return (*counter)->fetch_add(1, std::memory_order_relaxed);
      }
    }
    const std::unique_lock lock(shard.mutex);
    auto& counter = shard.counters[std::string(key)];
    // Another thread may have added the key between the two locks. The null test keeps its
    // counter; replacing it would hand out 0 twice.
    if (!counter) counter = std::make_unique<std::atomic<std::uint64_t>>(0);
    return counter->fetch_add(1, std::memory_order_relaxed);
  }

  void clear() {
    for (Shard& shard : shards_) {
      const std::unique_lock lock(shard.mutex);
      shard.counters.clear();
    }
  }

 private:
  struct Shard {
    std::shared_mutex mutex;
    // The map moves its elements, and an atomic cannot move.
    support::StringMap<std::unique_ptr<std::atomic<std::uint64_t>>> counters;
  };

  Shard& shard_of(std::string_view key) { return shards_[support::StringHash{}(key) % shards_.size()]; }

  std::array<Shard, 16> shards_;
};

Ordinals& ordinals() {
  static Ordinals counters;
  return counters;
}

std::optional<std::uint64_t> installed_seed() {
  if (!global_seed_set.load(std::memory_order_acquire)) return std::nullopt;
  return global_seed_value.load(std::memory_order_relaxed);
}

}  // namespace

std::uint64_t TarnRng::next_u64() {
  return draw([](Xoshiro256& stream) { return stream.next(); });
}

std::uint32_t TarnRng::next_u32() { return static_cast<std::uint32_t>(next_u64() >> 32); }

std::uint64_t TarnRng::random_range(std::uint64_t low, std::uint64_t high) {
  const std::uint64_t size = high - low;
  // The upper bound, not the width, selects the procedure: [2^32, 2^32 + 10) takes 64-bit draws
  // although it holds ten values.
  if (high > UINT32_MAX) return low + draw_below_64(size);
  // Widening multiplication: the high word of size × x is the draw, and a second draw settles the carry that the
  // low word may be missing.
  const auto range = static_cast<std::uint32_t>(size);
  const std::uint64_t product = std::uint64_t{range} * next_u32();
  std::uint64_t result = product >> 32;
  const auto fraction = static_cast<std::uint32_t>(product);
  // The second draw adds at most `range` - 1, so it is made only where that could overflow
  // `fraction`. With range 10 and a first draw of 429496729 the product is 2^32 - 6: the result is
  // 0 and the fraction lies above the threshold 2^32 - 10. A carry of 6 to 9 then raises the
  // result to 1.
  if (fraction > 0U - range) {
    const std::uint64_t next_product = std::uint64_t{range} * next_u32();
    const auto carry = static_cast<std::uint32_t>(next_product >> 32);
    std::uint32_t sum = 0;
    if (__builtin_add_overflow(fraction, carry, &sum)) ++result;
  }
  return low + result;
}

std::uint64_t TarnRng::draw_below_64(std::uint64_t size) {
  const unsigned __int128 product = static_cast<unsigned __int128>(size) * next_u64();
  auto result = static_cast<std::uint64_t>(product >> 64);
  const auto fraction = static_cast<std::uint64_t>(product);
  // `0U` widens to the 64 bits of `size`, so the threshold is 2^64 - `size`.
  if (fraction > 0U - size) {
    const unsigned __int128 next_product = static_cast<unsigned __int128>(size) * next_u64();
    const auto carry = static_cast<std::uint64_t>(next_product >> 64);
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(fraction, carry, &sum)) ++result;
  }
  return result;
}

double TarnRng::unit_real() {
  const std::uint64_t bits = next_u64() >> 11;
  return static_cast<double>(bits) * 0x1p-53;
}

double TarnRng::unit_real_52() {
  // The constant supplies the sign and exponent of 1.0. A raw draw of 2^63 puts 2^51 in the
  // mantissa, which reads as 1.5 and returns 0.5.
  const std::uint64_t bits = (next_u64() >> 12) | 0x3ff0000000000000;
  return std::bit_cast<double>(bits) - 1.0;
}

double TarnRng::real_in_range(double min, double max) {
  const double unit = unit_real_52();
  const double scaled = (max - min) * unit;
  return min + scaled;
}

std::uint8_t TarnRng::random_byte() { return static_cast<std::uint8_t>(next_u32()); }

bool TarnRng::random_bool() { return (next_u32() >> 31) != 0; }

SeedScope SeedScope::install(std::uint64_t seed) {
  SeedScope scope;
  // The words hold the outer stream's exact position, so its next draw after this scope is the one
  // it would have made anyway.
  if (local_stream) scope.saved_ = local_stream->words();
  scope.armed_ = true;
  local_stream = Xoshiro256::expand(seed);
  return scope;
}

// Disarms the source, so that its destructor cannot end the scope while the new object still holds
// it.
SeedScope::SeedScope(SeedScope&& other) noexcept : saved_(other.saved_), armed_(std::exchange(other.armed_, false)) {}

// Must run on the thread that called `install`: `local_stream` is thread-local, and elsewhere this
// would overwrite another thread's stream.
SeedScope::~SeedScope() {
  if (!armed_) return;
  if (saved_) {
    local_stream = Xoshiro256::from_words(*saved_);
  } else {
    local_stream.reset();
  }
}

void install_seed(std::uint64_t seed) {
  // The value goes before the flag: the release store pairs with the acquire load in
  // `installed_seed`, so a reader that sees the flag also sees the seed.
  global_seed_value.store(seed, std::memory_order_relaxed);
  global_seed_set.store(true, std::memory_order_release);
  restart_global_stream(seed);
}

void clear_seed() {
  global_seed_set.store(false, std::memory_order_release);
  const std::lock_guard lock(global_stream.mutex);
  global_stream.stream.reset();
  global_stream.present.store(false, std::memory_order_release);
}

void read_env_seed() {
  std::call_once(env_read, [] {
    const char* variable = std::getenv("TARNWHISK_SEED");
    if (!variable || !support::is_valid_utf8(variable)) return;
    const std::string_view digits = support::trim(variable);
    if (const auto seed = support::parse_integer<std::uint64_t>(digits)) install_seed(*seed);
  });
}

void skip_env_seed() {
  std::call_once(env_read, [] {});
}

void set_seed(std::optional<std::uint64_t> seed) {
  // Comes first so that no later draw lets the variable replace this choice. If another thread is
  // reading it now, this waits, and the choice below wins.
  skip_env_seed();
  if (seed) {
    install_seed(*seed);
  } else {
    clear_seed();
  }
  reset_streams();
}

std::optional<std::uint64_t> global_seed() {
  read_env_seed();
  return installed_seed();
}

std::uint64_t next_ordinal(std::string_view key) { return ordinals().next(key); }

void reset_streams() {
  ordinals().clear();
  read_env_seed();
  if (const auto seed = installed_seed()) restart_global_stream(*seed);
}

std::optional<std::uint64_t> next_render_seed() {
  const auto seed = global_seed();
  if (!seed) return std::nullopt;
  const std::uint64_t render = next_ordinal(kRenderOrdinalKey);
  // Hashing the ordinal first keeps neighbours apart: a plain XOR would give seed 5 with render 1
  // and seed 4 with render 0 the same value, 4.
  return support::splitmix64(*seed ^ support::splitmix64(render) ^ kRenderMix);
}

std::array<std::uint8_t, 16> uuid_v4() {
  // Both words come from one `draw`, so no other thread can take a step of the global stream
  // between them.
  const auto [first, second] = draw([](Xoshiro256& stream) {
    const std::uint64_t w0 = stream.next();
    const std::uint64_t w1 = stream.next();
    return std::array{w0, w1};
  });
  std::array<std::uint8_t, 16> bytes{};
  for (std::size_t index = 0; index < 8; ++index) {
    bytes[index] = static_cast<std::uint8_t>(first >> (8 * index));
    bytes[index + 8] = static_cast<std::uint8_t>(second >> (8 * index));
  }
  // Overwrites the version nibble and the two variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF
  // in byte 8 becomes 0xBF.
  bytes[6] = (bytes[6] & 0x0F) | 0x40;
  bytes[8] = (bytes[8] & 0x3F) | 0x80;
  return bytes;
}

}  // namespace tarnwhisk::fake_data
