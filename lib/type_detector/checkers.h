// Detection from the shape of text samples: an ordered table of checkers, each scoring all samples at once. The
// highest score that reaches its checker's bar wins; on a tie the later checker does.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "json/value.h"
#include "profile/consolidation_profile.h"
#include "type_detector/features.h"

namespace tarnwhisk::type_detector {

using Samples = std::span<const std::string_view>;

struct TypeChecker {
  std::string_view name;
  std::optional<double> (*check)(Samples samples, const ValueFeatures& features,
                                 const profile::ConsolidationProfile& profile);
  // The lowest score at which the checker's type is taken; it filters, it is never the result.
  double confidence;
  types::FieldType (*field_type)();
};

// The best checker's type, with the image, download and data-URI refinements; (`String`, 0.5) when none scores.
// Only the string samples among `values` are looked at.
Detection detect_from_patterns(std::span<const json::Value* const> values, const ValueFeatures& features,
                               const profile::ConsolidationProfile& profile);

// The share of samples that are links, or e-mail addresses; 0 for no samples.
double calculate_url_confidence(Samples samples);
double calculate_email_confidence(Samples samples);

}  // namespace tarnwhisk::type_detector
