/*
 * Translates the `world` section into the rule map and settings that the world takes.
 * `resolve_rule` handles one value rule: a text is a template or a generator name looked up in a
 * fixed table, and a map form is converted directly. `field_rules` runs it over fields and
 * scalars, then adds a lifecycle rule for each states entry; the first failure ends the whole
 * build. `world_settings` takes the finished map and copies the remaining options beside it.
 */
#include "config/world_rules.h"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "config/lifecycle.h"
#include "support/edit_distance.h"

namespace tarnwhisk::config {
namespace {

using Rule = core::world::FieldRule;
using core::world::RuleKey;
using core::world::TextShape;
using types::FieldType;

struct Generator {
  std::string_view name;
  Rule rule;
};

Rule semantic(FieldType type) { return Rule{Rule::Semantic{std::move(type)}}; }
Rule shape(TextShape text_shape) { return Rule{Rule::Shape{text_shape}}; }

// Each known generator name with its aliases, the known name first.
const std::vector<std::vector<Generator>>& generators() {
  // Built on the first call and shared from then on. Each alias holds its own copy of the row's
  // rule, so a lookup need not go back to the first name.
  static const std::vector<std::vector<Generator>> table = [] {
    const auto row = [](std::initializer_list<std::string_view> names, const Rule& rule) {
      std::vector<Generator> names_of;
      for (const std::string_view name : names) names_of.push_back({name, rule});
      return names_of;
    };
    return std::vector<std::vector<Generator>>{
        row({"uuid", "guid"}, semantic(FieldType::Uuid{})),
        row({"email"}, semantic(FieldType::Email{})),
        row({"username", "login"}, semantic(FieldType::Username{})),
        row({"person_name", "full_name"}, semantic(FieldType::Name{})),
        row({"headline", "sentence", "title"}, semantic(FieldType::Sentence{})),
        row({"paragraph", "prose", "description"}, semantic(FieldType::Paragraph{})),
        row({"url", "uri"}, semantic(FieldType::Url{})),
        row({"image_url", "avatar"}, semantic(FieldType::ImageUrl{})),
        row({"ip", "ip_address"}, semantic(FieldType::IpAddress{})),
        row({"phone"}, semantic(FieldType::PhoneNumber{})),
        row({"filename", "file_name"}, semantic(FieldType::FileName{})),
        row({"mime_type", "content_type"}, semantic(FieldType::MimeType{})),
        row({"token", "api_key"}, semantic(FieldType::Token{})),
        row({"etag"}, semantic(FieldType::ETag{})),
        row({"numeric_id"}, semantic(FieldType::NumericId{})),
        row({"api_endpoint"}, semantic(FieldType::ApiEndpoint{})),
        row({"timestamp", "datetime", "date_time"}, semantic(FieldType::Timestamp{})),
        row({"date"}, semantic(FieldType::IsoDate{})),
        row({"boolean", "bool"}, semantic(FieldType::Boolean{})),
        row({"word", "token_word"}, shape(TextShape::Token)),
        row({"slug"}, shape(TextShape::Slug)),
    };
  }();
  return table;
}

// Only ASCII letters are folded: "Date-Time" becomes "date_time". Names in the table must already
// have this form, or no lookup would find them.
std::string normalised(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '-' || c == ' ') c = '_';
  }
  return folded;
}

Result<Rule> generator(std::string_view target, std::string_view name) {
  const std::string folded = normalised(name);
  for (const auto& row : generators()) {
    for (const Generator& entry : row) {
      if (entry.name == folded) return entry.rule;
    }
  }
  std::optional<std::string_view> suggestion;
  // Only a name fewer than 4 edits away is suggested, and the strict comparison below keeps the
  // earlier row on a tie. "emial" is 2 edits from "email" and gets that suggestion. Aliases are
  // matched above but neither suggested nor listed here.
  std::size_t best = 4;
  std::vector<std::string_view> known;
  for (const auto& row : generators()) {
    const std::string_view candidate = row.front().name;
    known.push_back(candidate);
    const std::size_t distance = support::levenshtein_distance(name, candidate);
    if (distance < best) {
      best = distance;
      suggestion = candidate;
    }
  }
  if (suggestion) {
    return fail("`world.fields` for `{}`: no generator called `{}` — did you mean `{}`?", target, name, *suggestion);
  }
  return fail("`world.fields` for `{}`: no generator called `{}`. Known: {}", target, name, fmt::join(known, ", "));
}

}  // namespace

Result<core::world::FieldRule> resolve_rule(std::string_view target, const FieldOverride& rule) {
  if (const auto* text = std::get_if<std::string>(&rule.form)) {
    // The template test comes first, since a text holding "{{" would otherwise be looked up as a
    // generator name and fail.
    if (text->contains("{{")) return Rule{Rule::Template{*text}};
    return generator(target, *text);
  }
  // `Int` and `Float` both hold a `NumberRange`, so the alternative must be picked by index, as a
  // lookup by type would not compile. The enumerators therefore have to keep the order of the
  // variant's alternatives, and the default case stands for `Pattern`.
  const auto& form = std::get<config::FieldRule>(rule.form).form;
  switch (form.index()) {
    case config::FieldRule::Int:
    case config::FieldRule::Float: {
      const NumberRange& range = form.index() == config::FieldRule::Int ? std::get<config::FieldRule::Int>(form)
                                                                        : std::get<config::FieldRule::Float>(form);
      return Rule{Rule::Range{.integer = form.index() == config::FieldRule::Int, .min = range.min, .max = range.max}};
    }
    case config::FieldRule::OneOf: return Rule{Rule::OneOf{std::get<config::FieldRule::OneOf>(form)}};
    case config::FieldRule::Constant: return Rule{Rule::Constant{std::get<config::FieldRule::Constant>(form)}};
    default: return Rule{Rule::Pattern{std::get<config::FieldRule::Pattern>(form)}};
  }
}

Result<core::world::RuleMap> field_rules(const WorldConfig& world, const MachineMap* machines) {
  core::world::RuleMap rules;
  if (world.fields) {
    for (const auto& [target, rule] : *world.fields) {
      rules.insert_or_assign(RuleKey::of_field(target), TRY(resolve_rule(target, rule)));
    }
  }
  if (world.scalars) {
    for (const auto& [name, rule] : *world.scalars) {
      rules.insert_or_assign(RuleKey::of_scalar(name), TRY(resolve_rule(name, rule)));
    }
  }
  if (machines) {
    // Every declared machine is checked, including those that no states entry names.
    for (const auto& [name, machine] : *machines) {
      if (name.contains('#')) {
        return fail("machine `{}` cannot have `#` in its name: an instance is addressed as `machine#key`", name);
      }
    }
  }
  // States share the key space of `fields`, so a lifecycle for "Order.status" replaces a value
  // rule given for the same field. This depends on states being added last.
  if (world.states) {
    for (const auto& [target, states] : *world.states) {
      core::Machine machine;
      if (const auto* inline_states = std::get_if<std::vector<StateConfig>>(&states.form)) {
        // An inline list has no `on` part of its own, unlike a declared machine, hence the empty
        // argument.
        machine = TRY(lifecycle_of(target, *inline_states, std::nullopt));
      } else {
        const std::string& name = std::get<std::string>(states.form);
        // Points into `machines`, which is not changed while the pointer is in use. It stays null
        // both when there is no machines block and when the block lacks the name, so one message
        // serves both cases.
        const MachineConfig* declared = nullptr;
        if (machines) {
          if (const auto found = machines->find(name); found != machines->end()) declared = &found->second;
        }
        if (!declared) return fail("`{}` names the machine `{}`, and no `machines:` block declares one", target, name);
        machine = TRY(lifecycle_of(target, declared->states, declared->on));
      }
      // The machine is held by a shared pointer to const, so it cannot be changed through the rule
      // once it is stored.
      rules.insert_or_assign(RuleKey::of_field(target),
                             Rule{Rule::Lifecycle{std::make_shared<const core::Machine>(std::move(machine))}});
    }
  }
  return rules;
}

// `rules` is taken by value and moved into the settings, so a caller that is done with its map can
// move it in and avoid a copy.
core::world::WorldSettings world_settings(const WorldConfig& world, core::world::RuleMap rules,
                                          const std::filesystem::path& directory) {
  core::world::WorldSettings settings{
      .seed = world.seed,
      .count = world.count ? std::optional<std::uint64_t>(world.count->value) : std::nullopt,
      .scale = world.scale,
      .viewer = world.viewer,
      .rules = std::move(rules),
      .cascade_delete = world.cascade_delete,
  };
  if (world.counts) {
    for (const auto& [type, count] : *world.counts) settings.counts.insert_or_assign(type, count.value);
  }
  // An absolute path replaces `directory` when the two are joined, while a relative one is placed
  // under it. Without the option the field keeps its default.
  if (world.persistence) settings.persistence = directory / *world.persistence;
  return settings;
}

}  // namespace tarnwhisk::config
