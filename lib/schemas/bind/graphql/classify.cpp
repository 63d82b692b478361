/*
 * Decides what a root field of a GraphQL schema does with the entities of the graph. A target is
 * found first, from the type the field answers or, on the mutation root, from the field's name;
 * the target and the field's arguments then give a plan to list, fetch, create, update or delete.
 * A field that fits no pattern is planned as `Declared`. The key helpers at the end are shared by
 * both kinds of root, so a change to how keys are matched shifts queries and mutations alike.
 * Nothing is kept between calls.
 */
#include "schemas/bind/graphql/classify.h"

#include <algorithm>
#include <utility>

#include "schemas/bind/graphql/type_shape.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

using core::world::EntityGraph;

enum class Verb : std::uint8_t { Create, Update, Delete };

struct VerbRow {
  std::string_view word;
  Verb group;
};

// In the order they are tried; a name belongs to the first verb it begins with.
constexpr std::array<VerbRow, 13> kVerbs{{
    {"create", Verb::Create},
    {"add", Verb::Create},
    {"new", Verb::Create},
    {"insert", Verb::Create},
    {"update", Verb::Update},
    {"edit", Verb::Update},
    {"modify", Verb::Update},
    {"patch", Verb::Update},
    {"set", Verb::Update},
    {"delete", Verb::Delete},
    {"remove", Verb::Delete},
    {"destroy", Verb::Delete},
    {"archive", Verb::Delete},
}};

// Arguments that page or sort. `input_argument` passes over them, so that none is taken for the
// values of a create or an update.
constexpr std::array<std::string_view, 11> kListArguments{
    "first", "last", "before", "after", "skip", "offset", "limit", "page", "sort", "sortBy", "orderBy",
};

// `CreateIssue` is lowered to `createissue` and gets the `create` row. The pointer leads into the
// static table, so it stays valid; null means that no verb fits.
const VerbRow* verb_of(std::string_view field_name) {
  const std::string lowered = support::to_ascii_lower(field_name);
  const auto found = std::ranges::find_if(kVerbs, [&](const VerbRow& row) { return lowered.starts_with(row.word); });
  return found == kVerbs.end() ? nullptr : &*found;
}

// Holds references alone, so it must not outlive the arguments of the `target_of` call that builds
// it.
struct Entities {
  const ParsedSchema& schema;
  const EntityGraph& graph;
  const NameSet& names;

  // The members of `type_name` when it is an entity type or stands for some; none otherwise.
  std::optional<std::vector<std::string>> members(std::string_view type_name) const {
    // An entity of the graph without concrete members gives an empty vector, which still means
    // yes. Callers must therefore test the optional and not whether the vector is empty.
    std::vector<std::string> found = entities::concrete_members(schema, names, type_name);
    if (graph.contains(type_name) || !found.empty()) return found;
    return std::nullopt;
  }
};

// Knows a connection by its shape, not its name: `edges` and `pageInfo` on the type, `node` and
// `cursor` on the edge, and an entity behind `node`. If `edges` leads to `IssueEdge`, whose `node`
// is an `Issue`, the target is a list of `Issue`, although the field itself answers a single
// object. When a piece is missing, `target_of` goes on to try the type as a payload.
std::optional<Target> connection_target(const Entities& entities, const TypeDefinition& type) {
  const FieldDefinition* edges = type.field("edges");
  const FieldDefinition* page_info = type.field("pageInfo");
  if (!edges || !page_info) return std::nullopt;
  const TypeDefinition* edge = entities.schema.type(edges->type.name());
  if (!edge) return std::nullopt;
  const FieldDefinition* node = edge->field("node");
  if (!node || !edge->field("cursor")) return std::nullopt;
  auto members = entities.members(node->type.name());
  if (!members) return std::nullopt;
  return Target{.entity = node->type.name(),
                .variants = *std::move(members),
                .connection = core::world::ConnectionShape{type.name, edge->name, page_info->type.name()},
                .is_list = true};
}

// A payload is an object with exactly one field that leads to an entity. With `issue: Issue` and
// `success: Boolean`, the entity is `Issue` and the wrapper is `issue`.
std::optional<Target> payload_target(const Entities& entities, const TypeDefinition& type) {
  std::optional<Target> found;
  for (const FieldDefinition& field : type.fields) {
    auto members = entities.members(field.type.name());
    if (!members) continue;
    // A second entity field leaves open which one the operation is about, so neither is chosen,
    // even when both have the same type.
    if (found) return std::nullopt;
    found = Target{.entity = field.type.name(),
                   .variants = *std::move(members),
                   .wrapper = field.name,
                   .is_list = is_list(field.type)};
  }
  return found;
}

// A mutation's entity from its name: the rest after the verb, as a type of the graph spells it.
std::optional<Target> named_target(std::string_view field_name, const EntityGraph& graph) {
  const VerbRow* verb = verb_of(field_name);
  if (!verb || field_name.size() <= verb->word.size()) return std::nullopt;
  // Lowering ASCII letters keeps the length, so the verb's size also cuts the original spelling:
  // `deleteProjectCard` leaves `ProjectCard`. The whole rest must equal a type's name, apart from
  // case.
  const std::string_view rest = field_name.substr(verb->word.size());
  const auto found = std::ranges::find_if(
      graph.types, [&](const core::world::EntityType& type) { return support::equals_ignore_case(type.name, rest); });
  if (found == graph.types.end()) return std::nullopt;
  return Target{.entity = found->name};
}

// The argument that holds a create's or an update's values.
std::optional<std::string> input_argument(const FieldDefinition& field, const std::optional<std::string>& key,
                                          const KeyNames& names, const ParsedSchema& schema) {
  bool key_is_input = !key;
  if (key) {
    // The search cannot miss: `mutation_plan` takes `key` from `key_argument` over these same
    // arguments. A key from elsewhere would make the dereference below invalid.
    const auto argument = std::ranges::find(field.args, *key, &InputValueDefinition::name);
    // The key may sit inside an input object, and then the same argument carries the values too.
    // For `updateIssue(id, input)` the loop skips `id` and answers `input`; for
    // `updateIssue(input)` with an `id` inside, `input` serves as both key and values.
    key_is_input = nested_key_field(schema, argument->type.name(), names).has_value();
  }
  for (const InputValueDefinition& argument : field.args) {
    if (key && argument.name == *key && !key_is_input) continue;
    if (is_list_argument(argument.name)) continue;
    return argument.name;
  }
  return std::nullopt;
}

// The list argument that names records by their keys, one entry each: the plural of a key name, as `ids`.
std::optional<std::string> keys_argument(const FieldDefinition& field, const KeyNames& names) {
  for (const InputValueDefinition& argument : field.args) {
    if (!is_list(argument.type) || !argument.name.ends_with('s')) continue;
    // For an `Issue`, `ids` is cut to `id` and `issueIds` to `issueId`, both of them key names.
    // The check above has made sure that there is a last letter to drop.
    if (is_key_name(names, std::string_view(argument.name).substr(0, argument.name.size() - 1))) return argument.name;
  }
  return std::nullopt;
}

// The order of the tests matters: a list stays a list even when it takes a key argument, and only
// a single record is looked up by key.
RootPlan query_plan(const FieldDefinition& field, Target target, const EntityGraph& graph, const ParsedSchema& schema) {
  if (target.is_list) {
    // Only a list answers one entry for each key: a connection, or one object holding a list, pages its records.
    std::optional<std::string> keys;
    // Must be worked out before the plan below moves `target.entity` away.
    if (is_list(field.type) && !target.connection) keys = keys_argument(field, key_names(target.entity, graph));
    return {RootPlan::List{.variants = std::move(target.variants),
                           .entity = std::move(target.entity),
                           .response_wrapper = std::move(target.wrapper),
                           .connection = std::move(target.connection),
                           .keys_param = std::move(keys)}};
  }
  if (auto key = key_argument(field.args, key_names(target.entity, graph), schema)) {
    return {RootPlan::Item{
        .variants = std::move(target.variants), .entity = std::move(target.entity), .key_param = *std::move(key)}};
  }
  // One entity without any arguments, as in `viewer: User`, depends on who asks. With arguments of
  // which none is a key, there is no telling how the record is chosen, and the field stays
  // `Declared`.
  if (field.args.empty()) {
    return {RootPlan::Viewer{.variants = std::move(target.variants), .entity = std::move(target.entity)}};
  }
  return {RootPlan::Declared{}};
}

// A delete finds its record by the key it is given. Where the type it answers holds none of that key (a payload
// holding the repository that a deleted issue belonged to), the record is of the type its name names, its key given
// by the key names or the last words of the type's name (`cardId` for a ProjectCard), and the payload answers from
// that record.
std::optional<std::pair<Target, std::string>> deleted_target(const FieldDefinition& field,
                                                             const std::optional<Target>& answered,
                                                             const EntityGraph& graph, const ParsedSchema& schema) {
  // Pairs a target with the argument that holds its key, trying the full key names before the
  // shortened ones; without a key the target is of no use to a delete.
  const auto keyed = [&](std::optional<Target> target) -> std::optional<std::pair<Target, std::string>> {
    if (!target) return std::nullopt;
    auto key = key_argument(field.args, key_names(target->entity, graph), schema);
    if (!key) key = key_argument(field.args, shortened_key_names(target->entity), schema);
    if (!key) return std::nullopt;
    return std::pair{*std::move(target), *std::move(key)};
  };
  // Take `deleteIssue(issueId)` answering a payload with a `Repository` keyed by `id`. `issueId`
  // is no key of `Repository`, and that name has no shortened form, so the field's name decides:
  // `Issue`, found by `issueId`.
  if (auto found = keyed(answered)) return found;
  return keyed(named_target(field.name, graph));
}

RootPlan mutation_plan(const FieldDefinition& field, Target target, const EntityGraph& graph,
                       const ParsedSchema& schema) {
  const VerbRow* verb = verb_of(field.name);
  if (!verb) return {RootPlan::Declared{}};
  const KeyNames names = key_names(target.entity, graph);
  std::optional<std::string> key = key_argument(field.args, names, schema);
  // Needs `key` as it was found, so it comes before the switch moves `key` into a plan.
  std::optional<std::string> input = input_argument(field, key, names, schema);
  switch (verb->group) {
    case Verb::Create:
      return {RootPlan::Create{.request_wrapper = std::move(input),
                               .response_wrapper = std::move(target.wrapper),
                               .entity = std::move(target.entity),
                               .variants = std::move(target.variants)}};
    case Verb::Update:
      // An update that names no record cannot be carried out on one; it leaves the switch and ends
      // as `Declared`, as does a delete without a key. A create needs none.
      if (!key) break;
      return {RootPlan::Write{.request_wrapper = std::move(input),
                              .response_wrapper = std::move(target.wrapper),
                              .entity = std::move(target.entity),
                              .key_param = *std::move(key),
                              .variants = std::move(target.variants)}};
    case Verb::Delete: {
      // Copied before `target` is moved from. The deleted record may turn out to be of another
      // type, found by name, but the response keeps the wrapper of the answered type.
      std::optional<std::string> wrapper = target.wrapper;
      auto deleted = deleted_target(field, std::move(target), graph, schema);
      if (!deleted) break;
      auto& [found, found_key] = *deleted;
      return {RootPlan::Delete{.response_wrapper = std::move(wrapper),
                               .entity = std::move(found.entity),
                               .key_param = std::move(found_key),
                               .variants = std::move(found.variants)}};
    }
  }
  return {RootPlan::Declared{}};
}

}  // namespace

bool is_list_argument(std::string_view name) { return support::is_one_of(name, kListArguments); }

std::optional<Target> target_of(const FieldDefinition& field, bool on_mutation_root, const ParsedSchema& schema,
                                const EntityGraph& graph, const NameSet& entity_names) {
  const Entities entities{schema, graph, entity_names};
  const std::string& named = field.type.name();
  // The answered type is tried as an entity before its fields are looked into, so an entity that
  // happens to have the shape of a payload or connection still counts as itself.
  if (auto members = entities.members(named)) {
    return Target{.entity = named, .variants = *std::move(members), .is_list = is_list(field.type)};
  }
  if (const TypeDefinition* type = schema.type(named); type && type->kind == TypeKind::Object) {
    if (auto target = connection_target(entities, *type)) return target;
    if (auto target = payload_target(entities, *type)) {
      // A list of payload objects answers one for each record.
      target->is_list = target->is_list || is_list(field.type);
      return target;
    }
  }
  // The name is the last resort, for mutations whose type tells nothing: `deleteIssue: Boolean`
  // still leads to `Issue`. A query gets no such guess.
  if (on_mutation_root) return named_target(field.name, graph);
  return std::nullopt;
}

RootPlan classify_root_field(const FieldDefinition& field, bool on_mutation_root, const ParsedSchema& schema,
                             const EntityGraph& graph, const NameSet& entity_names) {
  std::optional<Target> target = target_of(field, on_mutation_root, schema, graph, entity_names);
  if (!target) return {RootPlan::Declared{}};
  if (on_mutation_root) return mutation_plan(field, *std::move(target), graph, schema);
  return query_plan(field, *std::move(target), graph, schema);
}

// Goes by the name alone, so it can be true for a field that `classify_root_field` leaves
// `Declared` for want of a key.
bool deletes(std::string_view field_name) {
  const VerbRow* verb = verb_of(field_name);
  return verb && verb->group == Verb::Delete;
}

std::vector<std::string> shortened_key_names(std::string_view entity) {
  std::vector<std::string> names;
  // Starts after the first letter, so the full name is left to `key_names`. `PullRequestReview`
  // gives `requestReviewId` and then `reviewId`; a one-word name such as `Issue` gives nothing.
  for (std::size_t at = 1; at < entity.size(); ++at) {
    if (!support::is_ascii_upper(entity[at])) continue;
    names.push_back(support::ascii_lower(entity[at]) + std::string(entity.substr(at + 1)) + "Id");
  }
  return names;
}

KeyNames key_names(std::string_view entity, const EntityGraph& graph) {
  const core::world::EntityType* type = graph.find(entity);
  // Only a key of a single field can be given by one argument; an entity with a composite key, or
  // one that the graph does not hold, falls back to `id`. For an `Issue` keyed by `number` the
  // names are `number`, `id` and `issueId`. A repeated `id` does no harm, as the names are only
  // searched.
  std::string key = type && type->key.size() == 1 ? type->key.front().field : "id";
  const std::string_view initial = support::first_chars(entity, 1);
  return {std::move(key), "id", support::to_lower(initial) + std::string(entity.substr(initial.size())) + "Id"};
}

bool is_key_name(std::span<const std::string> names, std::string_view name) {
  return std::ranges::any_of(names, [&](const std::string& key) { return support::equals_ignore_case(name, key); });
}

std::optional<std::string> key_argument(const std::vector<InputValueDefinition>& arguments,
                                        std::span<const std::string> names, const ParsedSchema& schema) {
  // Two passes, so that a direct key wins over a nested one wherever it stands: with `(input,
  // issueId)` the answer is `issueId`, even if `input` holds an `id`. For a nested key the answer
  // is the outer argument's name, and `nested_key_field` gives the field inside.
  for (const InputValueDefinition& argument : arguments) {
    if (is_key_name(names, argument.name)) return argument.name;
  }
  for (const InputValueDefinition& argument : arguments) {
    if (nested_key_field(schema, argument.type.name(), names)) return argument.name;
  }
  return std::nullopt;
}

std::optional<std::string> nested_key_field(const ParsedSchema& schema, std::string_view type_name,
                                            std::span<const std::string> names) {
  const TypeDefinition* type = schema.type(type_name);
  if (!type || type->kind != TypeKind::InputObject) return std::nullopt;
  // Looks one level deep: a key in an input object within this one is not found. Of several
  // matches, the first declared wins.
  for (const InputValueDefinition& field : type->input_fields) {
    if (is_key_name(names, field.name)) return field.name;
  }
  return std::nullopt;
}

}  // namespace tarnwhisk::schemas::bind::graphql
