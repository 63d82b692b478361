// How a generated number is spread, and the draw of one number from a 64-bit hash.
//
// `Spread::draw` is a pure function of the spread and the hash: it takes nothing from the random source, so that the
// world can give each record field a value that depends only on the field's scope.

#pragma once

#include <cstdint>
#include <memory>
#include <variant>

namespace tarnwhisk::fake_data {

class Spread {
 public:
  struct Uniform {
    double min;
    double max;
  };
  struct LogUniform {
    double min;
    double max;
  };
  struct LogNormal {
    double median;
    double sigma;
  };
  struct ZeroInflated {
    double p;  // The probability of zero.
    std::unique_ptr<Spread> inner;
  };
  struct Geometric {
    double mean;
  };

  using Variant = std::variant<Uniform, LogUniform, LogNormal, ZeroInflated, Geometric>;

  explicit Spread(Variant variant) : variant_(std::move(variant)) {}

  const Variant& variant() const { return variant_; }

  // Never fails; a NaN parameter falls back to the floor value of its maximum.
  double draw(std::uint64_t hash) const;

 private:
  Variant variant_;
};

}  // namespace tarnwhisk::fake_data
