/*
 * Checks that a spread turns a 64-bit hash into a number with no other source of chance, so the
 * same hash gives the same value. The first test goes through edge hashes and odd parameters, the
 * second compares one hash with values computed by hand.
 */
#include "fake_data/distribution.h"

#include <cmath>
#include <limits>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::fake_data {
namespace {

Spread zero_inflated(double p, Spread inner) {
  return Spread(Spread::ZeroInflated{p, std::make_unique<Spread>(std::move(inner))});
}

TEST(Spread, DrawsEachVariantFromTheHashAlone) {
  const std::uint64_t hashes[] = {0, 1, 0x8000000000000000, 0xdeadbeefcafebabe, UINT64_MAX};
  for (const std::uint64_t hash : hashes) {
    EXPECT_EQ(Spread(Spread::Uniform{5, 5}).draw(hash), 5);
    // An end below the start does not fail; the start is drawn.
    EXPECT_EQ(Spread(Spread::Uniform{7, 3}).draw(hash), 7);
    const double uniform = Spread(Spread::Uniform{10, 20}).draw(hash);
    EXPECT_GE(uniform, 10);
    EXPECT_LE(uniform, 20);                                                     // The top hash rounds up to the end.
    const double log_uniform = Spread(Spread::LogUniform{-3, 0.5}).draw(hash);  // As if from 1 to 10.
    EXPECT_GE(log_uniform, 1);
    EXPECT_LE(log_uniform, 10);
    EXPECT_EQ(Spread(Spread::LogNormal{4, 0}).draw(hash), 4);
    EXPECT_EQ(Spread(Spread::LogNormal{-1, 0}).draw(hash), 1);
    const double geometric = Spread(Spread::Geometric{3}).draw(hash);
    EXPECT_TRUE(std::isfinite(geometric));
    EXPECT_EQ(geometric, std::floor(geometric));
    EXPECT_EQ(zero_inflated(1, Spread(Spread::Uniform{5, 6})).draw(hash), 0.0);
    EXPECT_GE(zero_inflated(0, Spread(Spread::Uniform{5, 6})).draw(hash), 5);
    EXPECT_EQ(zero_inflated(0, zero_inflated(1, Spread(Spread::Uniform{5, 6}))).draw(hash), 0.0);
  }
  EXPECT_EQ(Spread(Spread::Uniform{10, 20}).draw(0), 10);
  EXPECT_EQ(Spread(Spread::LogUniform{2, 8}).draw(0), 2);
  // Here u is 0, whose logarithm is infinite. The draw has to stay finite, yet a floor of 2^-53
  // for u would give only about 127.
  EXPECT_GT(Spread(Spread::Geometric{3}).draw(0), 1000);
  // A NaN parameter draws as if it were 2^-52. A NaN result would fail here, since NaN equals
  // nothing.
  EXPECT_EQ(Spread(Spread::Geometric{std::numeric_limits<double>::quiet_NaN()}).draw(1 << 20),
            Spread(Spread::Geometric{0x1p-52}).draw(1 << 20));
}

// Worked out from the definitions: u is the top 53 bits of the hash, the zero test reads it turned left by 29 bits
// (0.97411867 here) and the normal's second uniform turned by 32.
TEST(Spread, MatchesWorkedValues) {
  constexpr std::uint64_t kHash = 0xdeadbeefcafebabe;  // u = 0.86983865
  EXPECT_EQ(Spread(Spread::Uniform{10, 20}).draw(kHash), 18.698386512214665);
  EXPECT_DOUBLE_EQ(Spread(Spread::LogUniform{2, 8}).draw(kHash), 6.679209203508068);
  // 4 · exp(0.5 · z), where z = 0.1408 is the Box-Muller normal of u and the second uniform,
  // 0.79295.
  EXPECT_DOUBLE_EQ(Spread(Spread::LogNormal{4, 0.5}).draw(kHash), 4.291728460904969);
  // 0.97411867 lies below 0.975 but not below 0.974. The inner spread gets the unturned hash,
  // hence the same 18.698 as without the wrapper.
  EXPECT_EQ(zero_inflated(0.975, Spread(Spread::Uniform{10, 20})).draw(kHash), 0.0);
  EXPECT_EQ(zero_inflated(0.974, Spread(Spread::Uniform{10, 20})).draw(kHash), 18.698386512214665);
  // u = 0.00444 and a mean of 3: floor(ln u / ln(3/4)) = floor(18.83) = 18. With 0.5 the ratio is
  // 1/3 and the result floor(4.93) = 4.
  EXPECT_EQ(Spread(Spread::Geometric{3}).draw(0x0123456789abcdef), 18);
  EXPECT_EQ(Spread(Spread::Geometric{0.5}).draw(0x0123456789abcdef), 4);
}

}  // namespace
}  // namespace tarnwhisk::fake_data
