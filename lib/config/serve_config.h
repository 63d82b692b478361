// The keys that tie a mock to the rest of the engine: `when` binds its per-state responses to a machine instance,
// `fire` fires an event on each match, and `serve` stands for a whole API derived from a loaded schema.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "record/fields.h"

namespace tarnwhisk::config {

struct WhenConfig {
  std::string machine;
  std::optional<std::string> key;  // The machine instance key, a template.
  bool operator==(const WhenConfig&) const = default;
};

struct FireConfig {
  std::string machine;
  std::string event;
  std::optional<std::string> key;
  bool operator==(const FireConfig&) const = default;
};

namespace serve {

// The switches of a served API. The one record of a collection file that refuses unknown keys.
struct Behaviour {
  bool conditional = false;
  bool soft_delete = false;
  bool problem_json = false;
  std::uint64_t replica_lag = 0;  // Newest records that list answers hold back.
  bool idempotency = false;
  bool operator==(const Behaviour&) const = default;
};

}  // namespace serve

struct ServeExplicit {
  std::string protocol;
  std::optional<std::string> schema;
  serve::Behaviour behaviour;
  bool operator==(const ServeExplicit&) const = default;
};

// The protocol word alone ("rest", "openapi", "graphql"; checked when the mock is expanded), or `ServeExplicit`.
struct ServeConfig {
  std::variant<std::string, ServeExplicit> form;

  std::string_view protocol() const;
  bool operator==(const ServeConfig&) const = default;
};

inline std::string_view ServeConfig::protocol() const {
  if (const auto* word = std::get_if<std::string>(&form)) return *word;
  return std::get<ServeExplicit>(form).protocol;
}

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::WhenConfig> {
  static constexpr std::string_view name = "WhenConfig";
  static constexpr auto fields = std::tuple{
      field("machine", &config::WhenConfig::machine).require(),
      field("key", &config::WhenConfig::key),
  };
};

template <>
struct Describe<config::FireConfig> {
  static constexpr std::string_view name = "FireConfig";
  static constexpr auto fields = std::tuple{
      field("machine", &config::FireConfig::machine).require(),
      field("event", &config::FireConfig::event).require(),
      field("key", &config::FireConfig::key),
  };
};

template <>
struct Describe<config::serve::Behaviour> {
  using B = config::serve::Behaviour;
  static constexpr std::string_view name = "Behaviour";
  static constexpr Unknown unknown = Unknown::Refuse;
  static constexpr auto fields = std::tuple{
      field("conditional", &B::conditional),   field("soft_delete", &B::soft_delete),
      field("problem_json", &B::problem_json), field("replica_lag", &B::replica_lag),
      field("idempotency", &B::idempotency),
  };
};

template <>
struct Describe<config::ServeExplicit> {
  static constexpr std::string_view name = "variant ServeConfig::Explicit";
  static constexpr bool array_form = false;
  // All five switches are written, or none.
  static bool is_default(const config::serve::Behaviour& behaviour) { return behaviour == config::serve::Behaviour{}; }
  static constexpr auto fields = std::tuple{
      field("protocol", &config::ServeExplicit::protocol).require(),
      field("schema", &config::ServeExplicit::schema),
      field("behaviour", &config::ServeExplicit::behaviour).skip_if(is_default),
  };
};

template <>
struct Describe<config::ServeConfig> {
  static constexpr std::string_view name = "ServeConfig";
  static constexpr auto forms = &config::ServeConfig::form;
};

}  // namespace tarnwhisk::record
