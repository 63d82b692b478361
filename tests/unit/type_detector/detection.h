// Detection over samples written as one JSON array.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/consolidation_profile.h"
#include "tests/unit/testing/testing.h"
#include "type_detector/type_detector.h"

namespace tarnwhisk::type_detector {

// Owns the parsed samples and hands them out as the borrowed list that detection takes.
struct SampleSet {
  // `values` points into `parsed`, so the pointers hold only as long as this object; a copy's
  // pointers would still lead into the original.
  json::Value parsed;
  std::vector<const json::Value*> values;

  explicit SampleSet(std::string_view json_array) : parsed(unwrap(json::parse(json_array))) {
    for (const json::Value& value : parsed.as_array()) values.push_back(&value);
  }
  // The views borrow from `parsed` as well. Values that are not strings are skipped, so `[1, "a"]`
  // has two values but one text.
  std::vector<std::string_view> texts() const {
    std::vector<std::string_view> out;
    for (const json::Value* value : values) {
      if (value->is_string()) out.emplace_back(value->get_string());
    }
    return out;
  }
};

// Built at first use and then shared by all tests of the program.
inline const TypeDetector& detector() {
  static const TypeDetector instance(std::make_shared<profile::DefaultProfile>());
  return instance;
}

inline Detection detect(std::string_view name, std::string_view json_array) {
  const SampleSet samples(json_array);
  return detector().detect_type(name, samples.values);
}

inline Detection from_values(std::string_view json_array) {
  const SampleSet samples(json_array);
  return detector().detect_type_from_values(samples.values);
}

}  // namespace tarnwhisk::type_detector

namespace tarnwhisk::types {
// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace.
// Types that differ only in payload print alike.
inline void PrintTo(const FieldType& type, std::ostream* out) { *out << type.variant_name(); }
}  // namespace tarnwhisk::types
