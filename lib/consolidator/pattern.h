// What consolidation reads from a mock's request side: its URL as a path and a query, the volatile query parameters
// that a recording carries by accident, how query parameters vary across a group, and the two rewrites that make a
// group's surviving mock answer every request of the group.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/mock_config.h"
#include "support/string_map.h"

namespace tarnwhisk::consolidator {

// The first of `urls`, else `url`, else empty; without a leading "exact:".
std::string_view url_text(const config::MockConfig& mock);

// The request path of the mock's first URL: the path of an absolute URL, else the text before its "?".
std::string extract_base_path(const config::MockConfig& mock);

// The mock's first URL as a request target: an absolute URL loses its scheme and host.
std::string request_url(const config::MockConfig& mock);

// A cache-buster, a timestamp, a request id or a generated token, which no later request repeats.
bool is_volatile_parameter(std::string_view name, std::string_view value);

struct QueryParamAnalysis {
  std::vector<std::string> varying;  // Two or more distinct values across the group.
  std::vector<std::string> fixed;    // Exactly one.
  std::size_t varying_count = 0;
  bool any_varying = false;
  bool single_path = false;  // Every URL of the group has the same path.
};

QueryParamAnalysis analyze_query_param_variations(const std::vector<config::MockConfig>& mocks);

// Drops each query, header, body and GraphQL variable criterion that some member of the group does not share, so that
// the mock matches every member's request.
void relax_match_to_group(config::MockConfig& mock, const std::vector<config::MockConfig>& group);

// What is known of the request that a mock was recorded from: its target and query pairs from its URL and query
// criteria; its headers and body only through its criteria.
struct RecordedRequest {
  explicit RecordedRequest(const config::MockConfig& recorded);

  const config::MockConfig* mock;
  std::string target;
  std::vector<std::pair<std::string, std::string>> query;
};

// Whether `mock` may answer `request`. A criterion of `mock` on a header or body field that the recording does not
// name is taken to hold, and so is a URL pattern other than literal segments and "{name}" parameters.
bool may_answer(const config::MockConfig& mock, const RecordedRequest& request);

// The recorded requests of a group, found by their paths, so that asking whether a mock on recorded URLs may answer
// one of them costs the requests on those paths rather than all of them.
class RecordedRequests {
 public:
  RecordedRequests() = default;
  explicit RecordedRequests(const std::vector<config::MockConfig>& recorded);

  bool any_answered_by(const config::MockConfig& mock) const;

 private:
  std::vector<RecordedRequest> requests_;
  support::StringMap<std::vector<std::size_t>> by_path_;
};

// `mock` matching the URLs of the group's members as they are written, each once; none when a member has none.
std::optional<config::MockConfig> on_recorded_urls(const config::MockConfig& mock,
                                                   const std::vector<config::MockConfig>& group);

// For a group of one: when its recorded query holds a volatile parameter, the lasting parameters become the query
// criteria and the URLs lose their query, so the mock still answers a request that carries a fresh value.
void pin_lasting_query(config::MockConfig& mock, const std::vector<config::MockConfig>& group);

}  // namespace tarnwhisk::consolidator
