// What consolidation found in the recorded responses of one mock, as the template generator reads it.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/emit_context.h"
#include "json/value.h"
#include "types/field_type.h"

namespace tarnwhisk::codegen {

enum class PaginationStyle : std::uint8_t { ByOffset, ByCursor, ByPage };

// The envelope of a paged list. The offset and limit field names double as the request's query parameters.
struct PaginationPattern {
  PaginationStyle style = PaginationStyle::ByOffset;
  std::optional<std::int64_t> observed_total;
  // The page size that every recorded envelope gave, which a request without the size parameter gets.
  std::optional<std::int64_t> recorded_limit;
  // The most records that one recorded page held, and so what a request is answered with at least when it asks for
  // more than the template's bound.
  std::optional<std::int64_t> largest_page;
  // Without a total: the first page that the recording shows to be the last.
  std::optional<std::int64_t> last_page;
  // Without a total: how many records the list holds, when a recorded page was its last.
  std::optional<std::int64_t> recorded_end;
  // The query parameter that recorded requests set the page size with, when the limit field does not name it; links
  // write no size without either.
  std::optional<std::string> size_parameter;
  // Query text that links carry besides the paging parameters.
  std::string static_query;
  std::optional<std::string> total_field;
  std::optional<std::string> offset_field;
  std::optional<std::string> limit_field;
  std::optional<std::string> next_field;
  std::optional<std::string> prev_field;
  std::optional<std::string> has_more_field;
  std::optional<std::string> link_base;
  std::optional<std::string> cursor_param;
};

struct ResponseAnalysis {
  std::optional<PaginationPattern> pagination;
  // For an array body, the fields of its element objects.
  std::vector<std::pair<std::string, types::FieldType>> fields;
  std::vector<std::pair<std::string, json::Value>> fixed_values;
  // "object", "array" or another word.
  std::string shape;
  EmitContext echoes;
};

}  // namespace tarnwhisk::codegen
