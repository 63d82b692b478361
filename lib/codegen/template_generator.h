// The body template of a consolidated mock: JSON text with template expressions in value positions that, rendered
// for a request, gives a body of the recorded shape with fresh values, echoed request values and working pagination.
//
// Only the top level is laid out on lines. Names and values from the recordings are written so that they come back
// as data, and query parameters are read by name through brackets where a name is no plain identifier.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codegen/emit_context.h"
#include "codegen/response_analysis.h"
#include "profile/consolidation_profile.h"
#include "types/field_type.h"

namespace tarnwhisk::codegen {

class TemplateGenerator {
 public:
  // "{path}" in the key template stands for the mock's path as dotted words.
  TemplateGenerator(std::string total_key_template, std::shared_ptr<const profile::ConsolidationProfile> profile);

  std::string generate_template(const ResponseAnalysis& analysis, std::string_view path,
                                const GraphQLVariableInfo& graphql) const;

  // The results array of a paged envelope, as many elements long as the paging preamble's `count`: the requested
  // `limit`, or what the total leaves for the page.
  static std::string field_type_to_template_expr_with_limit(std::string_view path, const types::FieldType& field_type,
                                                            const EmitContext& echoes,
                                                            const GraphQLVariableInfo& graphql);

  static std::optional<std::string> try_graphql_variable_expression(std::string_view path,
                                                                    const GraphQLVariableInfo& graphql);

  const std::string& total_key_template() const { return total_key_template_; }

 private:
  std::string total_key_template_;
  std::shared_ptr<const profile::ConsolidationProfile> profile_;
};

// The first field named data, list, items, results, entries, records or objects that is an array; none without
// pagination.
std::optional<std::string> detect_results_array_field(const ResponseAnalysis& analysis);

// The "/shop/user-list" of a mock as "shop.user_list".
std::string key_path_of(std::string_view path);

std::string generate_offset_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                                std::string_view total_key_template);
std::string generate_cursor_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                                std::string_view total_key_template);
std::string generate_page_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                              std::string_view total_key_template);

}  // namespace tarnwhisk::codegen
