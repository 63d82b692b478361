// Whether the sample texts of a field are links to pages of one list, and which query parameter pages through them.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "types/field_type.h"

namespace tarnwhisk::type_detector {

// Absent for fewer than two samples, a sample that is no absolute URL, samples on different endpoints, or no
// varying paging parameter. Static parameters keep their order of first appearance.
std::optional<types::PaginationUrlPattern> analyze_pagination_pattern(std::span<const std::string_view> samples);

}  // namespace tarnwhisk::type_detector
