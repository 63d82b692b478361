// The hooks by which a deployment bends the heuristics of consolidation and field detection to the conventions of one
// API family: how a path segment is generalised, what type a field has, which envelope fields carry pagination, and
// what resource a path belongs to.
//
// Every hook but `name` has a default body here, with no opinion, so a profile overrides only the hooks it cares about.
// A profile is immutable once built and shared between its holders by reference count; hooks may be called from several
// threads at once. `DefaultProfile` is the one profile the system uses.

#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/value.h"
#include "types/field_type.h"

namespace tarnwhisk::profile {

// One path segment as the segment normaliser sees it. The texts are borrowed for the call.
struct SegmentContext {
  std::string_view segment;
  std::size_t index = 0;
  std::optional<std::string_view> previous;
  std::optional<std::string_view> next;
  std::string_view path;
  // What the other mocks of the group have at this position; empty where the caller has none to give.
  std::span<const std::string_view> siblings;
};

// Keep the segment as written, exempt from the built-in generalisation.
struct Literal {};
// Make the segment the path parameter "{name}".
struct Param {
  std::string name;
};
using SegmentDecision = std::variant<Literal, Param>;

enum class PaginationRole : std::uint8_t { Total, Offset, Limit, Next, Prev, HasMore };

// Envelope field names to try for each role before the built-in ones; an empty list adds none.
struct PaginationDialect {
  std::array<std::vector<std::string>, 6> names;

  const std::vector<std::string>& for_role(PaginationRole role) const { return names[static_cast<std::size_t>(role)]; }
};

using Classification = std::pair<types::FieldType, double>;

class ConsolidationProfile {
 public:
  virtual ~ConsolidationProfile() = default;

  virtual std::string_view name() const = 0;

  virtual std::optional<SegmentDecision> normalize_segment(const SegmentContext& /*segment*/) const {
    return std::nullopt;
  }

  // The profile's own opinion of a field, from its name and its present samples; the confidence is between 0 and 1.
  virtual std::optional<Classification> classify_field(std::string_view /*name*/,
                                                       std::span<const json::Value* const> /*samples*/) const {
    return std::nullopt;
  }

  // Whether a sample text links to a downloadable file.
  virtual bool is_download_url(std::string_view /*text*/) const { return false; }

  virtual const PaginationDialect* pagination_dialect() const { return nullptr; }

  // The resource a request path belongs to; paths of different resources never merge.
  virtual std::optional<std::string> resource_key(std::string_view /*path*/) const { return std::nullopt; }

  // The entity type that a schema field of an entity type refers to.
  virtual std::optional<std::string> spec_relation(std::string_view /*type_name*/,
                                                   std::string_view /*field_name*/) const {
    return std::nullopt;
  }

  // The value to keep in place of a recorded one, for a field whose content must not be kept.
  virtual std::optional<json::Value> redact(std::string_view /*field_name*/, const json::Value& /*value*/) const {
    return std::nullopt;
  }
};

// No opinion on anything: the built-in rules decide.
class DefaultProfile final : public ConsolidationProfile {
 public:
  std::string_view name() const override { return "default"; }
};

}  // namespace tarnwhisk::profile
