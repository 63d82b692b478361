// What kind of value a JSON field holds, from its name and a few samples, and how sure the answer is.
//
// The steps run from the most particular to the most generic, and the first that answers decides: the profile's own
// opinion, then rules on keywords in the name guarded by the values, then the values alone (numbers by range and
// progression, arrays and objects by structure, texts by enumeration and by pattern checkers), whose confidence the
// name then raises or lowers. Detection never fails, keeps no state and runs on the caller's thread.
//
// Samples nest: an array's elements and an object's members are detected in turn. Below 16 levels, or once 100000 lists
// of values have been looked at for one answer, a sample is taken as it stands, as a `Constant`, so that no recording
// can drive detection arbitrarily deep or long.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "profile/consolidation_profile.h"
#include "type_detector/features.h"

namespace tarnwhisk::type_detector {

using SampleList = std::span<const json::Value* const>;

class TypeDetector {
 public:
  // With `classify_single_samples`, an object key seen in a single sample object is typed through `classify_single`
  // instead of being reproduced as it is.
  explicit TypeDetector(std::shared_ptr<const profile::ConsolidationProfile> profile,
                        bool classify_single_samples = false);

  Detection detect_type(std::string_view name, SampleList samples) const;

  // The type of one value, or none when one value says nothing specific: an absent value, an empty text, a boolean,
  // or a scalar whose type is only `String`, `Constant` or `Enum`.
  std::optional<types::FieldType> classify_single(std::string_view name, const json::Value& sample) const;

  // The values alone, by their JSON kinds.
  Detection detect_type_from_values(SampleList samples) const;

 private:
  // How deep the values being looked at lie in the first samples, and how many lists of values have been looked at
  // since then.
  struct Walk {
    std::size_t depth;
    std::uint64_t* analyses;
    Walk deeper() const { return {depth + 1, analyses}; }
  };

  Detection detect_type_at(std::string_view name, SampleList samples, Walk walk) const;
  Detection from_values_at(SampleList samples, Walk walk) const;
  Detection analyze_array_pattern(SampleList arrays, Walk walk) const;
  Detection analyze_objects(SampleList objects, Walk walk) const;
  std::optional<types::FieldType> classify_single_at(std::string_view name, const json::Value& sample, Walk walk) const;

  std::shared_ptr<const profile::ConsolidationProfile> profile_;
  bool classify_single_samples_;
};

// Whether a sample carries no information: null, blank text, a mask such as "***" or "<redacted>", or a word such as
// "N/A" or "unknown".
bool is_absent(const json::Value& value);

// Completes the format payloads of `Timestamp`, `IsoDate`, `Boolean` and `HexString` from the texts, where they agree.
types::FieldType refine(types::FieldType field_type, std::span<const std::string_view> texts);

// A number or truth value whose samples are all JSON strings becomes `Stringified`, so that it stays text.
types::FieldType keep_kind(types::FieldType field_type, SampleList samples);

}  // namespace tarnwhisk::type_detector
