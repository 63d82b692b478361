// What a field means, read from the clues a schema gives about it: its format, sample values, a type label and its
// name, and the shape its text values take.
//
// The word lists and their order are part of the generated data: one schema always gives the same types, and a change
// here changes every world built from a document. All functions are pure.

#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/world/model.h"
#include "json/value.h"
#include "types/field_type.h"

namespace tarnwhisk::schemas::semantics {

// The first of format, examples, label (a schema title, else a type word) and name that tells a type. `owner` is the
// entity type holding the field; it decides what a plain "name" is.
std::optional<types::FieldType> semantic_of(std::string_view field, std::string_view label,
                                            std::optional<std::string_view> format, std::string_view owner,
                                            std::span<const json::Value> examples);

// The type a field's name alone tells.
std::optional<types::FieldType> from_field_name(std::string_view field, std::string_view owner);

core::world::TextShape text_shape_of(std::string_view field);

// Whether a semantic type can make values of a scalar kind: no text generator for a number or a truth value, and no
// number generator for a text.
bool suits_kind(const core::world::ScalarKind& kind, const types::FieldType& type);

}  // namespace tarnwhisk::schemas::semantics
