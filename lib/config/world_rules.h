// A collection's `world:` section as the world takes it: the field-rule map made from `fields`, `scalars` and
// `states`, and the settings it gives.

#pragma once

#include <filesystem>
#include <string_view>

#include "config/machine_config.h"
#include "config/world_config.h"
#include "core/world/rules.h"
#include "core/world/world.h"
#include "error/error.h"

namespace tarnwhisk::config {

// The rule of one `fields` or `scalars` entry; `target` names it in messages. Generator names fold letter case and
// read "-" and " " as "_"; a text holding "{{" is a template.
Result<core::world::FieldRule> resolve_rule(std::string_view target, const FieldOverride& rule);

// The rules of `world`, in the order fields, scalars, states (a later key replacing an earlier one); `machines` is the
// collection's `machines:` block, which `states` entries may name.
Result<core::world::RuleMap> field_rules(const WorldConfig& world, const MachineMap* machines);

// The settings of a collection's world section, with its rules; `persistence` is resolved against `directory`, the
// collection file's directory.
core::world::WorldSettings world_settings(const WorldConfig& world, core::world::RuleMap rules,
                                          const std::filesystem::path& directory);

}  // namespace tarnwhisk::config
