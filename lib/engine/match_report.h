// Why a request matched no mock: for every registered mock, each of its criteria with what the mock expects, what
// the request has and whether it holds; and the texts that the unmatched-request report shows of it.
//
// A report is a plain value that owns all its texts; it refers to no request and no mock. Every operation here only
// reads it, so a finished report may be read from any number of threads.

#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwhisk::engine::diagnostics {

// Which aspect of the request an outcome is about.
class Criterion {
 public:
  struct Method {
    bool operator==(const Method&) const = default;
  };
  struct Url {
    bool operator==(const Url&) const = default;
  };
  struct Header {
    std::string name;  // Lower case.
    bool operator==(const Header&) const = default;
  };
  struct Query {
    std::string name;  // As the mock writes it.
    bool operator==(const Query&) const = default;
  };
  struct Body {
    bool operator==(const Body&) const = default;
  };
  struct Graphql {
    bool operator==(const Graphql&) const = default;
  };
  using Kind = std::variant<Method, Url, Header, Query, Body, Graphql>;

  template <typename Variant>
    requires std::constructible_from<Kind, Variant>
  Criterion(Variant kind) : kind_(std::move(kind)) {}

  const Kind& kind() const { return kind_; }

  // "method", "url", "header {name}", "query {name}", "body" or "graphql".
  void fmt(std::string& out) const;

  bool operator==(const Criterion&) const = default;

 private:
  Kind kind_;
};

struct CriterionOutcome {
  Criterion criterion;
  std::string expected;  // What the mock asks for.
  std::string actual;    // What the request has.
  bool matched = false;

  // "{criterion} expected {expected}, got {actual}".
  void fmt(std::string& out) const;
};

struct MatchAttempt {
  std::string mock_id;
  // Method, url, each header and each query criterion in the mock's order, then GraphQL and body when the mock has
  // them.
  std::vector<CriterionOutcome> outcomes;
  // The most leading path segments that the request path shares with one of the mock's URL patterns.
  std::size_t shared_segments = 0;
  std::uint32_t priority = 0;
  bool enabled = true;

  std::size_t failed_count() const;
  std::size_t passed_count() const { return outcomes.size() - failed_count(); }

  // Enabled, and every criterion holds.
  bool is_match() const { return enabled && failed_count() == 0; }

  // The text form of each outcome that failed, in outcome order.
  std::vector<std::string> failures() const;

  // "{id} (priority {n})", " [disabled]" when it is, then ": " and the failures joined by "; ", or a note that all
  // criteria match.
  void fmt(std::string& out) const;
};

struct MatchReport {
  std::string request_line;  // "GET /path?query".
  // The enabled mocks in answer order, then the disabled ones by priority.
  std::vector<MatchAttempt> attempts;

  // The attempts that are not matches, closest first, at most `limit` of them: fewest failed criteria, then most
  // passed, then most shared path segments, then highest priority; ties keep report order. The pointers live as
  // long as the report.
  std::vector<const MatchAttempt*> near_misses(std::size_t limit) const;

  // One line for the whole report: the first match, else the closest miss, or that the registry is empty.
  std::string summary() const;
};

}  // namespace tarnwhisk::engine::diagnostics
