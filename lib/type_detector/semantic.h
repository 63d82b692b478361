// Detection from the name of a field, with the samples as a guard: an ordered list of rules, each pairing keywords in
// the name with a test on the values. The first rule whose two tests hold decides; the category rule can also end the
// search with no answer.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "json/value.h"
#include "profile/consolidation_profile.h"
#include "type_detector/features.h"

namespace tarnwhisk::type_detector {

std::optional<Detection> detect_from_semantic_context(std::string_view name, std::span<const json::Value* const> values,
                                                      const profile::ConsolidationProfile& profile);

// Name tests. The compact form of a text is its lower-cased form without "_" and "-", so first_name, First-Name and
// firstName all compact to "firstname".
bool matches_field_name(std::string_view name, std::string_view keyword);
bool ends_with_field_pattern(std::string_view name, std::string_view pattern);
bool contains_field_pattern(std::string_view name, std::string_view pattern);

bool suggests_postal_name(std::string_view name);

// "42", "\"42\"" and "3-a1b2c3": a revision number, with an optional suffix after a dash.
bool is_revision_counter(std::string_view text);

}  // namespace tarnwhisk::type_detector
