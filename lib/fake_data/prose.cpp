#include "fake_data/prose.h"

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data::prose {
namespace {

constexpr std::string_view kQualifiers[] = {
    "quarterly",   "annual",        "monthly",      "internal",   "external",      "regional",    "global",
    "draft",       "final",         "legacy",       "pending",    "archived",      "shared",      "private",
    "priority",    "scheduled",     "automated",    "manual",     "consolidated",  "provisional", "interim",
    "retroactive", "supplementary", "conditional",  "expedited",  "deferred",      "recurring",   "one-off",
    "ad-hoc",      "restricted",    "confidential", "redacted",   "anonymised",    "aggregated",  "upstream",
    "downstream",  "inbound",       "outbound",     "bilateral",  "nightly",       "weekly",      "rolling",
    "incremental", "cumulative",    "mandatory",    "optional",   "discretionary", "statutory",   "contractual",
    "preliminary", "revised",       "amended",      "superseded", "reinstated",
};
static_assert(std::size(kQualifiers) == 54);

constexpr std::string_view kSubjects[] = {
    "account",     "invoice",       "report",       "release",     "campaign",      "workspace",   "policy",
    "contract",    "shipment",      "dashboard",    "integration", "migration",     "budget",      "roadmap",
    "inventory",   "order",         "audit",        "backup",      "ledger",        "tenant",      "payout",
    "refund",      "subscription",  "quote",        "proposal",    "forecast",      "schedule",    "ticket",
    "incident",    "request",       "approval",     "checklist",   "catalogue",     "portfolio",   "programme",
    "licence",     "certificate",   "manifest",     "receipt",     "statement",     "transfer",    "deposit",
    "withdrawal",  "mandate",       "agreement",    "amendment",   "addendum",      "claim",       "dispute",
    "settlement",  "renewal",       "cancellation", "enrolment",   "registration",  "application", "submission",
    "review",      "assessment",    "evaluation",   "survey",      "feedback",      "complaint",   "enquiry",
    "booking",     "reservation",   "itinerary",    "delivery",    "consignment",   "warehouse",   "supplier",
    "vendor",      "customer",      "member",       "employee",    "contractor",    "partner",     "team",
    "department",  "project",       "milestone",    "deliverable", "task",          "sprint",      "backlog",
    "requirement", "specification", "design",       "prototype",   "build",         "deployment",  "environment",
    "cluster",     "node",          "service",      "endpoint",    "credential",    "token",       "key",
    "secret",      "permission",    "role",         "group",       "directory",     "folder",      "document",
    "template",    "attachment",    "record",       "entry",       "batch",         "job",         "pipeline",
    "dataset",     "snapshot",      "archive",      "retention",   "notice",        "bulletin",    "newsletter",
    "quota",       "allowance",     "voucher",      "consent",     "authorisation", "revocation",  "delegation",
    "custodian",
};
static_assert(std::size(kSubjects) == 127);

constexpr std::string_view kActions[] = {
    "review",        "rollout",     "migration",     "cleanup",       "refresh",        "sync",
    "audit",         "handover",    "planning",      "approval",      "renewal",        "rollback",
    "import",        "export",      "archive",       "upgrade",       "reconciliation", "verification",
    "escalation",    "remediation", "onboarding",    "offboarding",   "provisioning",   "decommission",
    "failover",      "cutover",     "rehearsal",     "triage",        "grooming",       "sequencing",
    "batching",      "throttling",  "attestation",   "certification", "revalidation",   "recertification",
    "settlement",    "clearing",    "netting",       "posting",       "accrual",        "ingestion",
    "normalisation", "enrichment",  "deduplication", "retention",     "purge",          "redaction",
    "anonymisation", "handshake",   "negotiation",   "arbitration",   "adjudication",
};
static_assert(std::size(kActions) == 53);

constexpr std::string_view kPeriods[] = {
    "Q1",   "Q2",   "Q3",   "Q4",  "H1",     "H2",     "2023",      "2024",      "2025",    "2026",    "FY23",
    "FY24", "FY25", "FY26", "Jan", "Feb",    "Mar",    "Apr",       "May",       "Jun",     "Jul",     "Aug",
    "Sep",  "Oct",  "Nov",  "Dec", "Week-1", "Week-2", "Sprint-14", "Sprint-15", "Cycle-3", "Cycle-4",
};
static_assert(std::size(kPeriods) == 32);

constexpr std::string_view kTemplates[] = {
    "Tracks every {subject} raised against this account",
    "Generated automatically when {a subject} changes state",
    "Kept for audit purposes and never edited in place",
    "Owned by the team that requested the {action}",
    "Superseded by the {qualifier} version once it is approved",
    "Includes the attachments uploaded during {action}",
    "Visible to collaborators with at least read access",
    "Refreshed nightly from the upstream system of record",
    "Excludes anything already archived",
    "Applies from the start of the billing period",
    "Raised whenever {a subject} misses its {qualifier} threshold",
    "Reconciled against the {qualifier} ledger before it is published",
    "Held until the {action} it depends on has cleared",
    "Carries the reference the {subject} was originally filed under",
    "Rebuilt from source whenever the {action} runs",
    "Retained for seven years, then purged without notice",
    "Signed off by whoever owns the {subject} it belongs to",
    "Split by region so each team sees only its own {subject}",
    "Locked once the {action} completes, and reopened only by request",
    "Derived from the {qualifier} figures rather than the raw feed",
    "Queued behind any {qualifier} {subject} already in flight",
    "Emitted once per {subject}, and never retried",
    "Scoped to the workspace the {action} was started in",
    "Populated on first read, and cached until the {subject} changes",
    "Rejected if the {subject} it references has already closed",
    "Mirrored to the reporting store within a few minutes",
    "Annotated with whatever the {action} produced",
    "Counted toward the {qualifier} quota for this account",
    "Ignored by downstream systems until the {subject} is approved",
    "Replaced wholesale on every {action}, never merged",
    "Numbered in the order the {subject} arrived, not the order it was filed",
    "Kept in step with the {qualifier} {subject} it was copied from",
    "Expires at the end of the period unless the {action} renews it",
    "Attributed to the requester rather than to whoever approved it",
};
static_assert(std::size(kTemplates) == 34);

constexpr std::string_view kStatuses[] = {
    "active",   "inactive", "pending", "draft",   "published", "archived", "deleted",   "expired",
    "approved", "rejected", "queued",  "running", "completed", "failed",   "cancelled", "suspended",
};
constexpr std::string_view kKinds[] = {
    "standard",  "custom",  "internal",  "external", "default", "manual",
    "automatic", "primary", "secondary", "shared",   "private", "public",
};
constexpr std::string_view kLevels[] = {"low", "medium", "high", "critical", "info", "warning", "error", "debug"};
constexpr std::string_view kRoles[] = {"owner",  "admin", "editor",      "viewer",
                                       "member", "guest", "contributor", "reviewer"};

void replace_all(std::string& text, std::string_view slot, std::string_view value) {
  for (std::size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + value.size())) {
    text.replace(at, slot.size(), value);
  }
}

bool starts_with_vowel(std::string_view word) {
  return !word.empty() && std::string_view("AEIOUaeiou").find(word.front()) != std::string_view::npos;
}

}  // namespace

std::string title_case(std::string_view text) { return support::upper_first(text); }

std::string fake_headline() {
  const std::uint64_t form = pick_below(5);
  std::string headline;
  const auto add = [&headline](std::string_view part, bool capitalise = true) {
    if (!headline.empty()) headline += ' ';
    headline += capitalise ? title_case(part) : std::string(part);
  };
  switch (form) {
    case 0:
      add(pick(kQualifiers));
      add(pick(kSubjects));
      break;
    case 1:
      add(pick(kSubjects));
      add(pick(kActions));
      break;
    case 2:
      add(pick(kPeriods));
      add(pick(kSubjects));
      add(pick(kActions));
      break;
    case 3:
      add(pick(kQualifiers));
      add(pick(kSubjects));
      add(pick(kActions));
      break;
    default:
      add(pick(kSubjects));
      add("for", false);
      add(pick(kSubjects));
      break;
  }
  return headline;
}

std::string fake_label() {
  if ((TarnRng().next_u32() >> 31) != 0) return std::string(pick(kSubjects));
  const std::string_view qualifier = pick(kQualifiers);
  return fmt::format("{} {}", qualifier, pick(kSubjects));
}

std::string fake_prose_sentence() {
  const std::string_view subject = pick(kSubjects);
  std::string sentence(pick(kTemplates));
  const std::string_view action = pick(kActions);
  const std::string_view qualifier = pick(kQualifiers);
  replace_all(sentence, "{a subject}", fmt::format("{} {}", starts_with_vowel(subject) ? "an" : "a", subject));
  replace_all(sentence, "{subject}", subject);
  replace_all(sentence, "{action}", action);
  replace_all(sentence, "{qualifier}", qualifier);
  sentence += '.';
  return sentence;
}

std::string fake_prose(std::uint64_t count) {
  std::string out;
  for (std::uint64_t index = 0; index < count; ++index) {
    if (index > 0) out += ' ';
    out += fake_prose_sentence();
  }
  return out;
}

std::span<const std::string_view> token_vocabulary(std::string_view field_name) {
  const std::size_t dot = field_name.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? field_name : field_name.substr(dot + 1);
  std::string name;
  for (const char character : last) {
    if (character != '_' && character != '-') name += support::ascii_lower(character);
  }
  if (name.size() >= 4 && name.ends_with("role")) return kRoles;
  if (name.size() >= 5 && name.ends_with("level")) return kLevels;
  if (name.size() >= 4 && (name.ends_with("type") || name.ends_with("kind") || name.ends_with("mode"))) return kKinds;
  return kStatuses;
}

}  // namespace tarnwhisk::fake_data::prose
