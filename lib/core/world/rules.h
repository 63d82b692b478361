// The user's field rules: how particular fields of the world are made, keyed by a type's field, a field of any type
// or a scalar name. Every composition of the world's graph applies the whole rule map to a fresh graph, so rules
// never pile up; the rules that cannot take effect come back as rejections.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "core/machine.h"
#include "core/world/model.h"
#include "json/value.h"
#include "types/field_type.h"

namespace tarnwhisk::core::world {

struct RuleKey {
  // "Type.field": the type is the text before the first dot, the field the rest.
  struct TypeField {
    std::string type;
    std::string field;
    friend bool operator==(const TypeField&, const TypeField&) = default;
  };
  // "*.field", or a key without a dot.
  struct AnyType {
    std::string field;
    friend bool operator==(const AnyType&, const AnyType&) = default;
  };
  // A `scalars` key: a format, or a kind's name.
  struct Scalar {
    std::string name;
    friend bool operator==(const Scalar&, const Scalar&) = default;
  };
  std::variant<TypeField, AnyType, Scalar> form;

  // The key of a `fields` or `states` entry.
  static RuleKey of_field(std::string_view text);
  static RuleKey of_scalar(std::string_view name) { return RuleKey{Scalar{std::string(name)}}; }

  // What a rejection names: "Type.field", "*.field" or the scalar name.
  std::string target() const;

  friend bool operator==(const RuleKey&, const RuleKey&) = default;
};

struct RuleKeyHash {
  std::size_t operator()(const RuleKey& key) const;
};

struct FieldRule {
  struct Semantic {
    types::FieldType type;
  };
  struct Shape {
    TextShape shape = TextShape::Prose;
  };
  struct OneOf {
    std::vector<std::string> values;
  };
  struct Lifecycle {
    std::shared_ptr<const Machine> machine;
  };
  struct Constant {
    json::Value value;
  };
  struct Range {
    bool integer = false;
    std::optional<double> min;
    std::optional<double> max;
  };
  struct Pattern {
    std::string pattern;
  };
  struct Template {
    std::string text;
  };
  std::variant<Semantic, Shape, OneOf, Lifecycle, Constant, Range, Pattern, Template> form;
};

using RuleMap = std::unordered_map<RuleKey, FieldRule, RuleKeyHash>;

struct RejectedRule {
  std::string target;
  std::string_view reason;  // One of the fixed texts below.
  friend bool operator==(const RejectedRule&, const RejectedRule&) = default;
};

inline constexpr std::string_view kKeyFieldReason =
    "a key field is derived by the store so that it addresses its record";
inline constexpr std::string_view kRelationReason =
    "this field carries a relation, and the store writes the target's key here";
inline constexpr std::string_view kUnmatchedReason = "nothing in the world has this field";

namespace overrides {

// Rewrites the value specification of every field of `graph` that a rule reaches, and answers the rules that could
// not take effect, sorted by target. A rule matched through a scalar name passes over key and relation fields
// silently.
std::vector<RejectedRule> apply(EntityGraph& graph, const RuleMap& rules);

}  // namespace overrides

}  // namespace tarnwhisk::core::world
