/*
 * Builds the 404 as a single JSON object, filled key by key so that the order of insertion is the
 * order in the body. The request's own keys go in first; only then may the matcher be asked to
 * explain, and its summary and near misses are added to the same object. Request text, the summary
 * and the failed criteria pass through the UTF-8 repair on the way in.
 */
#include "server/unmatched_report.h"

#include <string>
#include <string_view>

#include "json/value.h"
#include "json/writer.h"
#include "support/unicode.h"

namespace tarnwhisk::server {

namespace {

// The request line may hold any bytes, and the report quotes them; it stays UTF-8 with U+FFFD in their place.
json::Value text(std::string_view bytes) { return json::Value(support::to_valid_utf8(bytes)); }

json::Value near_miss(const engine::diagnostics::MatchAttempt& attempt) {
  json::Array failed;
  for (const std::string& failure : attempt.failures()) failed.push_back(text(failure));
  json::Object object;
  object["mockId"] = attempt.mock_id;
  object["priority"] = attempt.priority;
  object["enabled"] = attempt.enabled;
  object["failed"] = std::move(failed);
  return object;
}

void explain(const engine::MockMatcher& matcher, const engine::MatchRequest& request, json::Object& report) {
  const engine::diagnostics::MatchReport explained = matcher.explain(request);
  report["explanation"] = text(explained.summary());
  const auto misses = explained.near_misses(near_miss_limit);
  // Without near misses the key is left out altogether, not written as an empty array.
  if (misses.empty()) return;
  json::Array listed;
  for (const engine::diagnostics::MatchAttempt* attempt : misses) listed.push_back(near_miss(*attempt));
  report["nearMisses"] = std::move(listed);
}

}  // namespace

net::Response unmatched(const engine::MockMatcher& matcher, const engine::MatchRequest& request, bool passthrough) {
  json::Object report;
  report["error"] = "No matching mock found";
  report["method"] = text(request.method.name());
  report["path"] = text(request.path);
  // An empty query is reported as an empty string and an absent one as null, so the two stay
  // apart.
  if (request.query) {
    report["query"] = text(*request.query);
  } else {
    report["query"] = nullptr;
  }
  if (!passthrough && matcher.explain_unmatched()) explain(matcher, request, report);

  net::Response response;
  response.status = 404;
  response.headers.push_back({"content-type", "application/json"});
  if (passthrough) response.headers.push_back({"x-tarnwhisk-passthrough", "1"});
  response.body = json::to_string(report);
  return response;
}

}  // namespace tarnwhisk::server
