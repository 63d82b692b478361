// What the texts of a field say as a whole: whether they are a small set of repeated words, and the summary
// statistics that every pattern checker reads, computed in one pass so that no checker scans for them again.

#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "types/field_type.h"

namespace tarnwhisk::type_detector {

using Detection = std::pair<types::FieldType, double>;

// Lengths are bytes; characters are Unicode scalar values; digits are ASCII; letters are ASCII letters and the
// alphabetic characters from U+00AA on.
struct ValueFeatures {
  double entropy = 0;  // Bits per character, over all texts together.
  double digit_ratio = 0;
  double alpha_ratio = 0;
  double avg_length = 0;
  double length_consistency = 0;  // 1 when all lengths are equal, less as they spread.
  bool has_url_scheme = false;    // Some text begins with "http://" or "https://".
  bool all_uuid = false;
  bool has_at_sign = false;
  bool has_short_extension = false;  // Some text has a "." with fewer than 6 bytes after the last one.
};

// An `Enum` of the distinct texts, in order of first appearance, when few words repeat often.
std::optional<Detection> check_categorical(std::span<const std::string_view> texts);

ValueFeatures extract_features(std::span<const std::string_view> texts);

}  // namespace tarnwhisk::type_detector
