// A mock collection file: a few settings of the whole collection, its mocks, and optionally the settings of the data
// world and a set of named state machines. Read from YAML, JSON text or a JSON value, and written as pretty JSON or
// YAML, by the record reader:
//
//   Result<MockCollectionConfig> collection = record::read_yaml<MockCollectionConfig>(text);
//   std::string json = record::to_pretty_json(*collection);

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "config/machine_config.h"
#include "config/mock_config.h"
#include "config/world_config.h"
#include "json/value.h"
#include "record/fields.h"

namespace tarnwhisk::config {

struct MockCollectionConfig {
  std::optional<std::string> name;
  std::optional<std::string> description;
  bool enabled = true;
  std::optional<json::Object> vars;
  std::vector<MockConfig> mocks;
  std::optional<WorldConfig> world;
  std::optional<MachineMap> machines;
  bool operator==(const MockCollectionConfig&) const = default;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::MockCollectionConfig> {
  using C = config::MockCollectionConfig;
  static constexpr std::string_view name = "MockCollectionConfig";
  static constexpr auto fields = std::tuple{
      field("name", &C::name),
      field("description", &C::description),
      field("enabled", &C::enabled).skip_default(),
      field("vars", &C::vars),
      field("mocks", &C::mocks).skip_empty(),
      field("world", &C::world),
      field("machines", &C::machines),
  };
};

}  // namespace tarnwhisk::record
