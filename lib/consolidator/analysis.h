// What the recorded responses of one partition have in common, for the template generator: the body's kind, the
// fields that keep one value and those that vary (with their detected types), the response values that repeat a
// request value, and the envelope of a paged list. Pure functions of the mocks; nothing here fails.

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codegen/response_analysis.h"
#include "config/mock_config.h"
#include "json/value.h"
#include "profile/consolidation_profile.h"
#include "type_detector/type_detector.h"

namespace tarnwhisk::consolidator {

struct ObjectFields {
  std::vector<std::pair<std::string, types::FieldType>> typed;
  std::vector<std::pair<std::string, json::Value>> fixed;
};

class ResponseAnalyzer {
 public:
  // With `single_samples`, a lone sample may be typed and a lone mock may echo its request.
  ResponseAnalyzer(std::shared_ptr<const profile::ConsolidationProfile> profile, bool single_samples,
                   bool detect_pagination);

  // `path` is the partition's generalised URL, with its "{name}" parameters.
  codegen::ResponseAnalysis analyze_response_patterns(const std::vector<config::MockConfig>& mocks,
                                                      std::string_view path) const;

  // A key present in half of the values or fewer is dropped; mostly null is fixed to null; one value throughout is
  // fixed; anything else is typed.
  ObjectFields analyze_object_fields(std::span<const json::Value* const> values) const;

  static codegen::EmitContext find_echoed_fields(bool single_samples, const std::vector<config::MockConfig>& mocks,
                                                 const std::vector<json::Value>& bodies, std::string_view path);

  static std::optional<std::string> find_role_field(std::span<const json::Object* const> objects,
                                                    profile::PaginationRole role,
                                                    const profile::PaginationDialect* dialect);

  // The bodies of the mocks whose request was not seen before, in order.
  static std::vector<const json::Value*> distinct_request_responses(const std::vector<config::MockConfig>& mocks,
                                                                    const std::vector<json::Value>& bodies);

  // The form pairs of a link's query that are not paging parameters.
  static std::vector<std::pair<std::string, std::string>> extract_static_query_params(std::string_view query);

 private:
  // `objects[i]` is the body of `answered[i]`, one of `mocks`.
  std::optional<codegen::PaginationPattern> find_pagination(const std::vector<config::MockConfig>& mocks,
                                                            std::span<const json::Object* const> objects,
                                                            std::span<const config::MockConfig* const> answered) const;

  std::shared_ptr<const profile::ConsolidationProfile> profile_;
  type_detector::TypeDetector detector_;
  bool single_samples_;
  bool detect_pagination_;
};

// "true", "false", a number's JSON text, or a text itself; none for null, arrays and objects.
std::optional<std::string> scalar_text(const json::Value& value);

// A canonical text of what a mock's request asks for: methods, URLs, query, body and GraphQL variables.
std::string request_identity(const config::MockConfig& mock);

}  // namespace tarnwhisk::consolidator
