// The template expression that regenerates values of one field type: text in, text out, never rendered here.
//
// An expression is bare when its output is itself JSON (a number, boolean or structure), and wrapped in one pair of
// double quotes when its output lands inside a JSON string. Nested arrays and objects become loops and literals whose
// members are expressions in turn. Echoes of request values and GraphQL variables take precedence wherever a field
// has one.

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codegen/emit_context.h"
#include "codegen/response_analysis.h"
#include "types/field_type.h"

namespace tarnwhisk::codegen {

std::string field_type_to_template_expr(std::string_view name, const types::FieldType& field_type);

// For a `DownloadUrl`, the expression for a known file extension; any other type as above.
std::string field_type_to_template_expr_with_context(std::string_view name, const types::FieldType& field_type,
                                                     std::optional<std::string_view> extension);

// The expression of a field at a response path, where an echo may stand in for it.
std::string field_type_to_template_expr_at(std::string_view name, const types::FieldType& field_type,
                                           std::string_view path, std::optional<std::string_view> extension,
                                           const EmitContext& echoes, const GraphQLVariableInfo& graphql);

std::string generate_template_array(const types::ArrayPattern& pattern, std::string_view path,
                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql);

std::string generate_template_object_with_extension(const types::ObjectAnalysis& analysis, std::string_view path,
                                                    std::optional<std::string_view> extension,
                                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql);

// A literal array with one expression per recorded position.
std::string generate_mixed_elements(const types::ArrayPattern& pattern, std::string_view path,
                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql);

// The variable of a GraphQL request that a field at `path` repeats, read from the request body.
std::optional<std::string> graphql_variable_expression(std::string_view path, const GraphQLVariableInfo& graphql);

// Recognises a response object as the description of a file, and names its extension.
class FileObjectDetector {
 public:
  virtual ~FileObjectDetector() = default;
  virtual std::optional<std::string> detect_in_response(const ResponseAnalysis& analysis) const = 0;
  virtual std::optional<std::string> detect_in_object(const types::ObjectAnalysis& analysis,
                                                      std::optional<std::string_view> extension) const = 0;
};

// The process-wide detectors, asked in order; none are registered by the system itself.
class FileDetectors {
 public:
  static FileDetectors& global();

  void add(std::shared_ptr<const FileObjectDetector> detector);
  std::optional<std::string> in_response(const ResponseAnalysis& analysis) const;
  std::optional<std::string> in_object(const types::ObjectAnalysis& analysis,
                                       std::optional<std::string_view> extension) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<const FileObjectDetector>> detectors_;
};

}  // namespace tarnwhisk::codegen
