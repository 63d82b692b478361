// The format of one sample text: which date-time, date or truth-value spelling it has. Shape only: the values
// themselves are not checked, so 31/02/2024 is a date.

#pragma once

#include <optional>
#include <string_view>

#include "types/field_type.h"

namespace tarnwhisk::type_detector {

std::optional<types::TimestampFormat> timestamp_format_of(std::string_view text);
std::optional<types::DateFormat> date_format_of(std::string_view text);
std::optional<types::BooleanSpelling> boolean_spelling_of(std::string_view text);

}  // namespace tarnwhisk::type_detector
