// Path segments as consolidation generalises them: the two segment shapes that become named parameters, the profile's
// say over each segment, and the numbering of repeated parameter names within one path.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/consolidation_profile.h"

namespace tarnwhisk::consolidator {

// Lower-case hexadecimal in the 8-4-4-4-12 layout; an upper-case UUID is no match.
bool is_uuid_segment(std::string_view segment);
// Four, two and two ASCII digits joined by "-".
bool is_iso_date_segment(std::string_view segment);
bool is_all_digits(std::string_view segment);

struct NormalisedSegments {
  std::vector<std::string> segments;
  // Set where the profile decided; the built-in rules leave those segments alone.
  std::vector<bool> locked;
};

// Asks the profile about every segment that is neither empty nor already a "{parameter}". `samples[i]` is what the
// other mocks hold at position i; a position past the end of `samples` has none.
NormalisedSegments apply_profile_normalizers(const std::vector<std::string>& segments, std::string_view path,
                                             const profile::ConsolidationProfile& profile,
                                             const std::vector<std::vector<std::string>>& samples = {});

// The parameter name the built-in rules give one segment on its own: "uuid", "date", "id" for digits (at least
// `min_digits` of them), or empty to keep the segment.
std::string_view lone_segment_name(std::string_view segment, std::size_t min_digits);

// Writes the path from its segments, a name at every position that `names` holds a non-empty one: "{id}" the first
// time in the path, "{id2}", "{id3}" after.
class ParameterNamer {
 public:
  std::string name(std::string_view base);

 private:
  std::vector<std::pair<std::string, std::size_t>> seen_;
};

// The path of a lone mock: every unlocked segment that a built-in rule names becomes that parameter.
std::string generalise_lone_path(std::string_view path, const profile::ConsolidationProfile& profile,
                                 std::size_t min_digits, bool with_samples);

}  // namespace tarnwhisk::consolidator
