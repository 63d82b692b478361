/*
 * Checks the random source against a second implementation kept in this test. Library and
 * Reference start from the same seed and are compared draw by draw; one more draw after a loop
 * shows that both have used the same number of steps. The global seed, its stream and its counters
 * are shared by the whole process, so a test that depends on them sets the seed first, while
 * others install a SeedScope that hides the global stream. The environment variable needs a
 * process that has not read it yet, so those checks run in child processes.
 */
#include "fake_data/rng.h"

#include <bit>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "fake_data/xoshiro.h"
#include "support/hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::fake_data {
namespace {

using support::splitmix64;

// xoshiro256++ written out from its definition, apart from the library's, to check the library against.
struct Reference {
  std::uint64_t s[4];

  // k must lie in 1 to 63, since a shift by 64 is undefined; the callers pass 23 and 45.
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  // The first four SplitMix64 outputs from the state `seed`.
  static Reference expanded(std::uint64_t seed) {
    Reference stream{};
    // Goes straight to each SplitMix64 state instead of stepping: word 0 mixes seed + gamma, word
    // 3 mixes seed + 4 x gamma. The sums wrap modulo 2^64.
    for (int i = 0; i < 4; ++i) stream.s[i] = support::mix64(seed + (i + 1) * support::kGoldenGamma);
    return stream;
  }

  std::uint64_t next() {
    const std::uint64_t result = rotl(s[0] + s[3], 23) + s[0];
    // Saved now because s[1] changes below and the old value is needed. The order of the updates
    // matters too: s[1] takes in the new s[2], and s[0] the new s[3].
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }

  std::uint32_t next_u32() { return static_cast<std::uint32_t>(next() >> 32); }
};

// The stream that `install_seed(seed)` starts.
Reference global_reference(std::uint64_t seed) { return Reference::expanded(splitmix64(seed ^ 0xb32d241241621895)); }

TEST(Xoshiro, MatchesPublishedOutputs) {
  // SplitMix64 from the state 0, and xoshiro256++ from the words 1, 2, 3, 4.
  EXPECT_EQ(Xoshiro256::expand(0).words(),
            (Xoshiro256::Words{0xe220a8397b1dcdaf, 0x6e789e6aa1b965f4, 0x06c45d188009454f, 0xf88bb8a8724c81ec}));
  Xoshiro256 stream = Xoshiro256::from_words({1, 2, 3, 4});
  // The first value by hand: s[0] + s[3] = 1 + 4 = 5, rotated left by 23 is 41943040, plus s[0] =
  // 1 gives 41943041.
  const std::vector<std::uint64_t> expected{41943041, 58720359, 3588806011781223, 3591011842654386};
  for (const std::uint64_t value : expected) EXPECT_EQ(stream.next(), value);
}

TEST(Xoshiro, FollowsTheDefinition) {
  for (const std::uint64_t seed : {0ULL, 42ULL, 0xffffffffffffffffULL, 0x0123456789abcdefULL}) {
    Xoshiro256 stream = Xoshiro256::expand(seed);
    Reference reference = Reference::expanded(seed);
    for (int draw = 0; draw < 1000; ++draw) ASSERT_EQ(stream.next(), reference.next()) << seed << " " << draw;
  }
}

TEST(TarnRng, TakesTheScopeThenTheGlobalStream) {
  set_seed(42);
  TarnRng rng;
  Reference global = global_reference(42);
  EXPECT_EQ(rng.next_u64(), global.next());
  {
    const SeedScope outer = SeedScope::install(5);
    // A scope expands its seed directly, while the global stream mixes its seed first, so
    // install(5) and set_seed(5) start different streams.
    Reference five = Reference::expanded(5);
    EXPECT_EQ(rng.next_u64(), five.next());
    {
      const SeedScope inner = SeedScope::install(6);
      EXPECT_EQ(rng.next_u64(), Reference::expanded(6).next());
    }
    // The outer stream goes on where it was, and nothing touched the global one.
    EXPECT_EQ(rng.next_u64(), five.next());
    const SeedScope unarmed;
    EXPECT_EQ(rng.next_u32(), five.next_u32());
  }
  EXPECT_EQ(rng.next_u32(), global.next_u32());
  EXPECT_EQ(global_seed(), 42U);
}

TEST(TarnRng, IsNonDeterministicWithoutSeed) {
  set_seed(std::nullopt);
  EXPECT_EQ(global_seed(), std::nullopt);
  EXPECT_EQ(next_render_seed(), std::nullopt);
  TarnRng rng;
  std::set<std::uint64_t> drawn;
  for (int draw = 0; draw < 100; ++draw) drawn.insert(rng.next_u64());
  EXPECT_EQ(drawn.size(), 100U);
}

// The range draw written out from its definition, on a copy of the stream.
std::uint64_t reference_range(Reference& stream, std::uint64_t low, std::uint64_t high, bool wide) {
  // The difference wraps, so signed bounds work as their 64-bit patterns: from -5 to 6 gives 11,
  // and adding low at the end wraps back.
  const std::uint64_t r = high - low;
  if (!wide) {
    // The upper half of range times draw is the result, the lower half its fraction. For r = 7 and
    // a draw of 2^31 the product is 3.5 x 2^32, so hi is 3 and lo is 2^31.
    const std::uint64_t p = r * stream.next_u32();
    std::uint64_t hi = p >> 32;
    const std::uint64_t lo = p & 0xffffffff;
    // The second draw adds at most r - 1 to lo, so it can carry into hi only if lo is above 2^32 -
    // r. With r = 7, lo = 4294967290 and c = 6 the sum is 2^32 and hi goes up by one. It cannot
    // reach r: when hi is r - 1, lo is at most 2^32 - r.
    if (lo > ((1ULL << 32) - r) % (1ULL << 32)) {
      const std::uint64_t c = (r * stream.next_u32()) >> 32;
      if (lo + c >= (1ULL << 32)) ++hi;
    }
    return low + hi;
  }
  const unsigned __int128 p = static_cast<unsigned __int128>(r) * stream.next();
  std::uint64_t hi = static_cast<std::uint64_t>(p >> 64);
  const auto lo = static_cast<std::uint64_t>(p);
  // Unsigned 0 - r is 2^64 - r, the same limit as in the narrow branch.
  if (lo > 0 - r) {
    const auto c = static_cast<std::uint64_t>((static_cast<unsigned __int128>(r) * stream.next()) >> 64);
    if (static_cast<unsigned __int128>(lo) + c >= static_cast<unsigned __int128>(1) << 64) ++hi;
  }
  return low + hi;
}

TEST(TarnRng, DrawsRangesBitForBit) {
  struct Case {
    std::uint64_t low, high;
    // Says which branch of reference_range applies. A width of 2^32 is the first that no longer
    // fits 32 bits. The choice matters, as the branches use different bits of a step.
    bool wide;
  };
  // Ranges near 2^32 and 2^64 take the second draw often.
  const std::vector<Case> cases{
      {0, 1, false},
      {0, 7, false},
      {10, 1000, false},
      {0, 0xffffffff, false},
      {5, 0xfffffff0, false},
      {0, 1ULL << 32, true},
      {3, 0xffffffffffffffff, true},
      {0, 0xc000000000000001, true},
  };
  const SeedScope scope = SeedScope::install(2026);
  Reference reference = Reference::expanded(2026);
  TarnRng rng;
  for (const Case& c : cases) {
    for (int draw = 0; draw < 300; ++draw) {
      const std::uint64_t value = rng.random_range(c.low, c.high);
      ASSERT_EQ(value, reference_range(reference, c.low, c.high, c.wide)) << c.low << ".." << c.high;
      ASSERT_GE(value, c.low);
      ASSERT_LT(value, c.high);
    }
  }
  // Every case consumed exactly the draws of its definition: the streams are still in step.
  EXPECT_EQ(rng.next_u64(), reference.next());
  for (int draw = 0; draw < 300; ++draw) {
    ASSERT_EQ(rng.random_range(1000), reference_range(reference, 0, 1000, false));
    // This call takes the 64-bit form even for a width of 10, where random_range takes the 32-bit
    // one.
    ASSERT_EQ(rng.random_range_64<std::uint64_t>(0, 10), reference_range(reference, 0, 10, true));
  }
  EXPECT_EQ(rng.next_u64(), reference.next());
}

TEST(TarnRng, DrawsSignedAndInclusiveRanges) {
  const SeedScope scope = SeedScope::install(9);
  Reference reference = Reference::expanded(9);
  TarnRng rng;
  // The full range is one raw draw, read in the range's type.
  EXPECT_EQ(rng.random_range_64_inclusive<std::uint64_t>(0, UINT64_MAX), reference.next());
  EXPECT_EQ(rng.random_range_64_inclusive<std::int64_t>(INT64_MIN, INT64_MAX),
            static_cast<std::int64_t>(reference.next()));
  for (int draw = 0; draw < 300; ++draw) {
    const std::int64_t value = rng.random_range_64_inclusive<std::int64_t>(-5, 5);
    // The reference excludes its upper bound, so the inclusive 5 becomes 6.
    ASSERT_EQ(value, static_cast<std::int64_t>(reference_range(reference, -5ULL, 6, true)));
    ASSERT_TRUE(value >= -5 && value <= 5);
    ASSERT_EQ(rng.random_range_64<std::int64_t>(INT64_MIN, INT64_MAX),
              static_cast<std::int64_t>(reference_range(reference, 1ULL << 63, (1ULL << 63) - 1, true)));
  }
  EXPECT_EQ(rng.random_range_64_inclusive<std::int64_t>(7, 7), 7);
  // A range of one value still uses up a step, so the reference has to take one as well.
  reference.next();
  EXPECT_EQ(rng.next_u64(), reference.next());
}

TEST(TarnRng, DerivesRealsBytesAndBooleans) {
  const SeedScope scope = SeedScope::install(77);
  Reference reference = Reference::expanded(77);
  TarnRng rng;
  for (int draw = 0; draw < 200; ++draw) {
    const std::uint64_t a = reference.next();
    EXPECT_EQ(rng.unit_real(), static_cast<double>(a >> 11) / 9007199254740992.0);
    // The top 52 bits become the mantissa of a number from 1 up to 2, and subtracting 1 moves it
    // to 0 up to 1. A step of 2^63 gives 1.5 - 1 = 0.5, which real_in_range(2, 7) would turn into
    // 4.5.
    const double mantissa = std::bit_cast<double>((reference.next() >> 12) | 0x3ff0000000000000) - 1.0;
    EXPECT_EQ(rng.unit_real_52(), mantissa);
    const double scaled = std::bit_cast<double>((reference.next() >> 12) | 0x3ff0000000000000) - 1.0;
    const double real = rng.real_in_range(2.0, 7.0);
    EXPECT_EQ(real, 2.0 + 5.0 * scaled);
    EXPECT_TRUE(real >= 2.0 && real < 7.0);
    EXPECT_EQ(rng.random_byte(), static_cast<std::uint8_t>(reference.next() >> 32));
    EXPECT_EQ(rng.random_bool(), (reference.next() >> 63) == 1);
  }
}

TEST(TarnRng, MakesVersionFourUuids) {
  const SeedScope scope = SeedScope::install(1);
  Reference reference = Reference::expanded(1);
  for (int draw = 0; draw < 50; ++draw) {
    const std::uint64_t w0 = reference.next();
    const std::uint64_t w1 = reference.next();
    const auto bytes = uuid_v4();
    for (int index = 0; index < 8; ++index) {
      // Each step fills eight bytes, lowest byte first. Byte 6 then gets the version in its upper
      // four bits, so 0xAB becomes 0x4B, and byte 8 the variant in its upper two, so 0xFF becomes
      // 0xBF.
      const auto low = static_cast<std::uint8_t>(w0 >> (8 * index));
      const auto high = static_cast<std::uint8_t>(w1 >> (8 * index));
      EXPECT_EQ(bytes[index], index == 6 ? (low & 0x0F) | 0x40 : low);
      EXPECT_EQ(bytes[8 + index], index == 0 ? (high & 0x3F) | 0x80 : high);
    }
  }
}

TEST(Seed, NumbersRendersAndStartsOverOnReset) {
  set_seed(42);
  const auto render_seed = [](std::uint64_t n) { return splitmix64(42 ^ splitmix64(n) ^ 0x99982a2622fc5456); };
  EXPECT_EQ(next_render_seed(), render_seed(0));
  EXPECT_EQ(next_render_seed(), render_seed(1));
  EXPECT_EQ(next_ordinal("other"), 0U);
  EXPECT_EQ(next_ordinal("other"), 1U);
  TarnRng rng;
  rng.next_u64();
  reset_streams();
  EXPECT_EQ(next_ordinal("other"), 0U);
  EXPECT_EQ(next_render_seed(), render_seed(0));
  // The render seed was taken after the reset, yet the stream is at its first step: numbering
  // renders uses no draws.
  EXPECT_EQ(rng.next_u64(), global_reference(42).next());

  // Unseeded, a reset clears the counters only.
  set_seed(std::nullopt);
  next_ordinal("other");
  reset_streams();
  EXPECT_EQ(next_ordinal("other"), 0U);
  EXPECT_EQ(next_render_seed(), std::nullopt);
}

TEST(Seed, SharesTheGlobalStreamBetweenThreadsWithoutLosingSteps) {
  set_seed(3);
  constexpr int kThreads = 4;
  constexpr int kUuids = 2000;
  std::mutex mutex;
  std::set<std::pair<std::uint64_t, std::uint64_t>> drawn;
  {
    // The jthreads join when this block ends, so drawn is complete before it is read without the
    // lock.
    std::vector<std::jthread> threads;
    threads.reserve(kThreads);
    for (int thread = 0; thread < kThreads; ++thread) {
      threads.emplace_back([&] {
        // Collected per thread so that the lock is taken once, after the drawing; a lock around
        // each draw would keep the threads from competing for the stream.
        std::vector<std::pair<std::uint64_t, std::uint64_t>> mine;
        for (int draw = 0; draw < kUuids; ++draw) {
          const auto bytes = uuid_v4();
          std::uint64_t w0 = 0, w1 = 0;
          for (int index = 7; index >= 0; --index) {
            w0 = (w0 << 8) | bytes[index];
            w1 = (w1 << 8) | bytes[8 + index];
          }
          mine.emplace_back(w0, w1);
        }
        const std::lock_guard lock(mutex);
        drawn.insert(mine.begin(), mine.end());
      });
    }
  }
  // Each UUID took two consecutive steps of the one stream, with no step lost or taken twice.
  Reference reference = global_reference(3);
  std::set<std::pair<std::uint64_t, std::uint64_t>> expected;
  // Byte 6 holds bits 48 to 55 of the first word, byte 8 the lowest bits of the second.
  constexpr std::uint64_t kVersionMask = ~(0xF0ULL << 48), kVariantMask = ~0xC0ULL;
  for (int draw = 0; draw < kThreads * kUuids; ++draw) {
    const std::uint64_t w0 = (reference.next() & kVersionMask) | (0x40ULL << 48);
    const std::uint64_t w1 = (reference.next() & kVariantMask) | 0x80;
    expected.emplace(w0, w1);
  }
  EXPECT_EQ(drawn, expected);
}

// The variable is read once per process, so each case runs in a fresh one.
class EnvSeed : public testing::Test {
 protected:
  // In this style the child starts the test binary anew and runs the test up to the checked
  // statement, so a seed read earlier in the parent does not carry over. Code placed before that
  // statement runs in the child too.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

void expect_in_fresh_process(const char* variable, void (*check)()) {
  EXPECT_EXIT(
      {
        if (variable) setenv("TARNWHISK_SEED", variable, 1);
        check();
        std::exit(testing::Test::HasFailure() ? 1 : 0);
      },
      testing::ExitedWithCode(0), "")
      << (variable ? variable : "(unset)");
}

TEST_F(EnvSeed, AcceptsOnlyADecimalUnsigned64BitNumber) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> seed;
  };
  // Static, like expected below, because check is a plain function pointer and its lambda can
  // capture nothing. The last text is split in two since a hex escape would otherwise take in the
  // digits 4 and 2.
  static const std::vector<Case> cases{
      {"42", 42},
      {" 42 ", 42},
      {"+42", 42},
      {"\u00a0\t42\n", 42},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-1", std::nullopt},
      {"4 2", std::nullopt},
      {"0x2a", std::nullopt},
      {"+", std::nullopt},
      {"++42", std::nullopt},
      {"+-42", std::nullopt},
      {"", std::nullopt},
      {"\xff"
       "42",
       std::nullopt},
  };
  static std::optional<std::uint64_t> expected;
  for (const Case& c : cases) {
    expected = c.seed;
    expect_in_fresh_process(c.text, [] { EXPECT_EQ(global_seed(), expected); });
  }
}

TEST_F(EnvSeed, IsReadByTheFirstDrawOutsideAScope) {
  expect_in_fresh_process("42", [] {
    TarnRng rng;
    {
      // A draw inside a scope leaves the variable unread.
      const SeedScope scope = SeedScope::install(1);
      rng.next_u64();
    }
    const std::uint64_t first = rng.next_u64();
    EXPECT_EQ(first, global_reference(42).next());
    EXPECT_EQ(global_seed(), 42U);
  });
  expect_in_fresh_process("42", [] {
    const SeedScope scope = SeedScope::install(1);
    TarnRng().next_u64();
    skip_env_seed();
    // The scope is still in force, but global_seed does not report the scope's seed 1.
    EXPECT_EQ(global_seed(), std::nullopt);
  });
}

TEST_F(EnvSeed, YieldsToAnExplicitSeed) {
  expect_in_fresh_process("42", [] {
    set_seed(7);
    EXPECT_EQ(TarnRng().next_u64(), global_reference(7).next());
    EXPECT_EQ(global_seed(), 7U);
  });
  expect_in_fresh_process("42", [] {
    // Setting no seed counts as a choice too: neither the draw nor the reset brings the variable's
    // 42 back.
    set_seed(std::nullopt);
    TarnRng().next_u64();
    reset_streams();
    EXPECT_EQ(global_seed(), std::nullopt);
  });
  // Read first, the variable's seed stands until it is replaced.
  expect_in_fresh_process("42", [] {
    EXPECT_EQ(global_seed(), 42U);
    set_seed(std::nullopt);
    EXPECT_EQ(global_seed(), std::nullopt);
    reset_streams();
    EXPECT_EQ(global_seed(), std::nullopt);
  });
}

}  // namespace
}  // namespace tarnwhisk::fake_data
