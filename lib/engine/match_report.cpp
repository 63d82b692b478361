/*
 * Turns judged attempts into text. The `fmt` methods build on one another, criterion within
 * outcome within attempt, and each appends to the caller's string without clearing it. `summary`
 * picks the one attempt worth telling about and puts the request line before it.
 */
#include "engine/match_report.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "support/match.h"

namespace tarnwhisk::engine::diagnostics {
namespace {

std::string attempt_text(const MatchAttempt& attempt) {
  std::string text;
  attempt.fmt(text);
  return text;
}

}  // namespace

void Criterion::fmt(std::string& out) const {
  support::match(
      kind_, [&](const Method&) { out += "method"; }, [&](const Url&) { out += "url"; },
      [&](const Header& header) { out.append("header ").append(header.name); },
      [&](const Query& query) { out.append("query ").append(query.name); }, [&](const Body&) { out += "body"; },
      [&](const Graphql&) { out += "graphql"; });
}

void CriterionOutcome::fmt(std::string& out) const {
  criterion.fmt(out);
  out.append(" expected ").append(expected).append(", got ").append(actual);
}

// Counted anew on each call, so it follows any change to `outcomes`. An attempt without outcomes
// has 0 failures, and so is a match if enabled.
std::size_t MatchAttempt::failed_count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(outcomes, [](const CriterionOutcome& outcome) { return !outcome.matched; }));
}

std::vector<std::string> MatchAttempt::failures() const {
  std::vector<std::string> texts;
  for (const CriterionOutcome& outcome : outcomes) {
    if (outcome.matched) continue;
    // Written straight into the string just added to the list.
    outcome.fmt(texts.emplace_back());
  }
  return texts;
}

void MatchAttempt::fmt(std::string& out) const {
  ::fmt::format_to(std::back_inserter(out), "{} (priority {})", mock_id, priority);
  if (!enabled) out += " [disabled]";
  // Only the first failure follows the colon; two failures read "m1 (priority 5): method expected
  // POST, got GET; body expected ..., got (no body)".
  std::string_view separator = ": ";
  for (const CriterionOutcome& outcome : outcomes) {
    if (outcome.matched) continue;
    out += separator;
    outcome.fmt(out);
    separator = "; ";
  }
  if (failed_count() > 0) return;
  out += enabled ? ": all criteria match" : ": all criteria match but the mock is disabled";
}

std::string MatchReport::summary() const {
  // Has to come first: with no attempts there would be no closest miss to take at the end.
  if (attempts.empty()) return ::fmt::format("{} matched no mock (registry is empty)", request_line);
  // A disabled mock is never named as the match, even when all its criteria hold, because
  // `is_match` also asks for `enabled`.
  const auto match = std::ranges::find_if(attempts, &MatchAttempt::is_match);
  if (match != attempts.end()) return ::fmt::format("{} matched mock {}", request_line, match->mock_id);
  // Without a match every attempt is a candidate, so there is a closest one.
  return ::fmt::format("{} matched no mock; closest: {}", request_line, attempt_text(*near_misses(1).front()));
}

}  // namespace tarnwhisk::engine::diagnostics
