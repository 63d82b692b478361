#include "fake_data/distribution.h"

#include <bit>
#include <cmath>

namespace tarnwhisk::fake_data {
namespace {

constexpr double kSmallestNormal = 0x1p-1022;

double unit(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

// The larger operand; a NaN gives the other one.
double at_least(double value, double floor) { return std::fmax(value, floor); }

}  // namespace

double Spread::draw(std::uint64_t hash) const {
  const double u = unit(hash);
  const Spread* spread = this;
  if (std::holds_alternative<ZeroInflated>(spread->variant_)) {
    const double zero = unit(std::rotl(hash, 29));
    while (const auto* inflated = std::get_if<ZeroInflated>(&spread->variant_)) {
      if (inflated->p > zero) return 0.0;
      if (!inflated->inner) return 0.0;
      spread = inflated->inner.get();
    }
  }
  const auto& variant = spread->variant_;
  if (const auto* uniform = std::get_if<Uniform>(&variant)) {
    if (uniform->min >= uniform->max) return uniform->min;
    return std::fma(uniform->max - uniform->min, u, uniform->min);
  }
  if (const auto* log_uniform = std::get_if<LogUniform>(&variant)) {
    const double a = log_uniform->min > 0 ? log_uniform->min : 1.0;
    const double b = a < log_uniform->max ? log_uniform->max : 10 * a;
    const double lo = std::log(a);
    const double hi = std::log(b);
    if (lo >= hi) return std::exp(lo);
    return std::exp(std::fma(hi - lo, u, lo));
  }
  if (const auto* log_normal = std::get_if<LogNormal>(&variant)) {
    const double mu = log_normal->median > 0 ? std::log(log_normal->median) : 0.0;
    const double v = unit(std::rotl(hash, 32));
    const double normal = std::sqrt(-2 * std::log(at_least(u, kSmallestNormal))) * std::cos(6.283185307179586 * v);
    return std::exp(std::fma(log_normal->sigma, normal, mu));
  }
  const auto& geometric = std::get<Geometric>(variant);
  const double mean = at_least(geometric.mean, 0x1p-52);
  const double q = at_least(1 - 1 / (mean + 1), kSmallestNormal);
  return std::floor(std::log(at_least(u, kSmallestNormal)) / std::log(q));
}

}  // namespace tarnwhisk::fake_data
