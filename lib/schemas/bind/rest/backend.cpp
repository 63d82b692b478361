/*
 * Turns an OpenAPI operation table into bound operations by deciding, for each one, which entity
 * type of the world it concerns and what it does with it. `build_with` takes the entity graph once
 * and works in two passes: `plan_of` first gives every operation a plan and sorts its id into the
 * coverage lists, then each plan is fitted with the details that depend on it. The target type
 * comes from the response body, else the request body, else the path, and where nothing fits the
 * plan is `Declared`. Envelope, filters, parent link and declared fields are all derived from the
 * finished plan, so planning has to come first. The bound operations share one world, one coverage
 * record and one binding state.
 */
#include "schemas/bind/rest/backend.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <ranges>
#include <set>
#include <span>
#include <utility>

#include "core/world/world.h"
#include "profile/consolidation_profile.h"
#include "schemas/bind/rest/classify.h"
#include "schemas/entity_inference.h"
#include "schemas/naming.h"
#include "schemas/value_spec.h"
#include "support/ascii.h"
#include "support/string_map.h"
#include "support/text.h"

namespace tarnwhisk::schemas::bind::rest {
namespace {

namespace world = core::world;

// A response whose status is not one exact code has no number to send, so it answers 200, as does
// an operation without a success response.
std::uint16_t success_status(const ResponseSpec* response) {
  if (!response) return 200;
  if (const auto* code = std::get_if<StatusKey::Exact>(&response->status.form)) return code->code;
  return 200;
}

// Null when the path is empty or ends in a literal: /users/{id} gives `id`, /users/{id}/posts
// gives null. Callers take null to mean that the path addresses no single record.
const std::string* last_param(const Operation& operation) {
  return operation.segments.empty() ? nullptr : operation.segments.back().param();
}

// Looks at every segment, where `last_param` looks only at the end, so it also sees the parent key
// in /users/{userId}/posts.
bool has_param(const Operation& operation) {
  return std::ranges::any_of(operation.segments, [](const Segment& segment) { return segment.param() != nullptr; });
}

// Holds the table and the graph by reference, so it must not outlive the `build_with` call that
// owns them.
struct Context {
  const OperationTable& table;
  const world::EntityGraph& graph;
  openapi::SpecContext values;

  // Each call starts from its own empty path, so no state passes from one spec to the next.
  world::ValueSpec value_spec(const SchemaRef& schema, std::string_view field, std::string_view owner) const {
    std::vector<std::string> path;
    return openapi::value_spec(values, schema, field, owner, path);
  }
};

// The entity an item path names by its last parameter: the one type keyed by it, else the one named like the last
// literal segment among those. A type whose key another schema of the world gave (a GraphQL ID) knows no parameter,
// so when no type is keyed by it, the types whose key field it names are asked the same way, and then, by the
// literal segment alone, every type of a one-part key: which schema the world read first does not decide.
std::optional<Target> item_path_target(const Context& context, const Operation& operation) {
  const std::string* param = last_param(operation);
  if (!param) return std::nullopt;
  // Searches from the end, so in /teams/{teamId}/users/{userId} the word comes from `users` and
  // not from `teams`.
  const auto literal = std::ranges::find_if(operation.segments | std::views::reverse,
                                            [](const Segment& segment) { return segment.literal() != nullptr; });
  const std::optional<std::string> word = literal == (operation.segments | std::views::reverse).end()
                                              ? std::nullopt
                                              : std::optional(flatten(singular_of(*literal->literal())));
  // The first match in candidate order wins. A path without any literal segment has no word and
  // matches nothing.
  const auto named_like_literal = [&](std::span<const std::string_view> candidates) -> std::optional<Target> {
    if (!word) return std::nullopt;
    for (const std::string_view candidate : candidates) {
      if (flatten(candidate) == *word) return Target{.name = std::string(candidate)};
    }
    return std::nullopt;
  };
  // Key parts that already come from a path parameter are left out, since this test is for types
  // whose key names no parameter. Any one matching part of a longer key is enough.
  const auto keyed_by_field = [&](const world::EntityType& type) {
    return std::ranges::any_of(type.key, [&](const world::KeyPart& part) {
      return !std::holds_alternative<world::KeySource::Param>(part.source.form) && part.field == *param;
    });
  };
  std::vector<std::string_view> candidates;
  for (const world::EntityType& type : entity_at_item_path(context.graph.types, operation.segments.back())) {
    candidates.push_back(type.name);
  }
  if (candidates.empty()) {
    for (const world::EntityType& type : context.graph.types) {
      if (keyed_by_field(type)) candidates.push_back(type.name);
    }
  }
  // A single candidate is taken without asking the literal: if just one type is keyed by `userId`,
  // /people/{userId} names it whatever it is called.
  if (candidates.size() == 1) return Target{.name = std::string(candidates.front())};
  // Several candidates that the literal cannot tell apart end the search here. Falling through
  // would let a type that has nothing to do with the parameter win by name alone.
  if (!candidates.empty()) return named_like_literal(candidates);
  // The list is empty at this point, so it can be reused. Types with longer keys are left out
  // because the one trailing parameter cannot fill their key.
  for (const world::EntityType& type : context.graph.types) {
    if (type.key.size() == 1) candidates.push_back(type.name);
  }
  return named_like_literal(candidates);
}

// Picks the entity first and the plan form second, by method and path shape. Each combination that
// fits no form falls back to `Declared`, so the function has a result for every operation.
RootPlan plan_of(const Context& context, const Operation& operation) {
  const ResponseSpec* success = success_response(operation);
  if (!success) return {RootPlan::Declared{}};
  const auto body_target = [&](const std::optional<SchemaRef>& schema) -> std::optional<Target> {
    if (!schema) return std::nullopt;
    return body_envelope(context.table.schemas, *schema, context.graph);
  };
  std::optional<Target> target = body_target(success->schema);
  // Worked out even when the response already names the entity, because creates and writes also
  // need the wrapper of the request body.
  const std::optional<Target> request_target = body_target(operation.request_body);
  if (!target) target = request_target;
  if (!target) target = item_path_target(context, operation);
  if (!target) return {RootPlan::Declared{}};

  const std::string* key = last_param(operation);
  // Empty when the path does not end in a parameter; the forms below that carry it are returned
  // only after `key` was checked.
  const std::string key_param = key ? *key : std::string();
  const std::optional<std::string> request_wrapper = request_target ? request_target->via : std::nullopt;
  const std::optional<std::string>& response_wrapper = target->via;
  const std::string& entity = target->name;
  const std::vector<std::string>& variants = target->candidates;
  switch (operation.method.standard()) {
    using enum types::Method::Standard;
    case Get:
      // Tested before the key, so a GET that answers with a list is a `List` even if its path ends
      // in a parameter. A single record without a trailing parameter, as GET /me returning a user,
      // becomes a `Viewer`.
      if (target->many) return {RootPlan::List{variants, entity, response_wrapper, std::nullopt}};
      if (key) return {RootPlan::Item{variants, entity, key_param, response_wrapper}};
      return {RootPlan::Viewer{variants, entity, response_wrapper}};
    case Post:
      // A create answers with one new record and its path names no key of its own, so list answers
      // and paths such as POST /users/{id} are left to the declared response.
      if (target->many || key) return {RootPlan::Declared{}};
      // POST /users needs no parent. POST /users/{userId}/posts is a create only if the graph
      // links the created type to a parent along this path; otherwise the parameter would have no
      // meaning for the new record.
      if (has_param(operation) && !subresource_parent(context.graph.types, operation.segments, entity)) {
        return {RootPlan::Declared{}};
      }
      return {RootPlan::Create{request_wrapper, response_wrapper, entity}};
    case Put:
    case Patch:
      // Without a trailing key there is no record to write to; the same holds for the delete
      // below.
      if (!key) return {RootPlan::Declared{}};
      return {RootPlan::Write{request_wrapper, response_wrapper, entity, key_param}};
    case Delete:
      if (!key) return {RootPlan::Declared{}};
      return {RootPlan::Delete{response_wrapper, entity, key_param}};
    default: return {RootPlan::Declared{}};
  }
}

// Decides only the coverage list and leaves the plan as it is. A viewer read counts as served only
// when the world has a viewer setting and that type is among the plan's candidates; all other
// forms except `Declared` always count.
bool is_served(const RootPlan& plan, const std::optional<std::string>& viewer) {
  if (std::holds_alternative<RootPlan::Declared>(plan.form)) return false;
  if (!std::holds_alternative<RootPlan::Viewer>(plan.form)) return true;
  if (!viewer) return false;
  const std::vector<std::string> candidates = plan.candidates();
  return std::ranges::find(candidates, *viewer) != candidates.end();
}

EnvelopeSlot::Role role_of(std::string_view name, const std::string& wrapper, bool listed) {
  // The wrapper is compared first and exactly, so a list held under a member named `count` is
  // still `Items` and not a total.
  if (name == wrapper) return EnvelopeSlot::Role::Items;
  if (!listed) return EnvelopeSlot::Role::Other;
  static constexpr std::array<std::string_view, 5> kTotal{"count", "total", "size", "totalcount", "total_count"};
  static constexpr std::array<std::string_view, 5> kLimit{"take", "first", "limit", "per_page", "page_size"};
  static constexpr std::array<std::string_view, 4> kOffset{"from", "skip", "start", "offset"};
  // Lower-casing keeps underscores, which is why both spellings are listed: `totalCount` matches
  // `totalcount`, `total_count` matches itself.
  const std::string lower = support::to_ascii_lower(name);
  if (support::is_one_of(lower, kTotal)) return EnvelopeSlot::Role::Total;
  if (support::is_one_of(lower, kLimit)) return EnvelopeSlot::Role::Limit;
  if (support::is_one_of(lower, kOffset)) return EnvelopeSlot::Role::Offset;
  return EnvelopeSlot::Role::Other;
}

// A schema may leave out its type and only list properties; it counts as an object too. One that
// states another type does not, even if it has properties.
bool is_object(const SchemaNode& node) {
  return node.kind == SchemaKind::Object || (!node.kind && !node.properties.empty());
}

// The members of a declared answer around the record or the list it holds under `wrapper`; only a list's counts
// take the roles of its paging.
std::vector<std::pair<std::string, EnvelopeSlot>> envelope_of(const Context& context, const ResponseSpec& success,
                                                              const std::string& wrapper, bool listed) {
  // A vector of pairs keeps the members in the schema's order. It stays empty when the answer has
  // no schema, the schema does not resolve, or it is not an object.
  std::vector<std::pair<std::string, EnvelopeSlot>> envelope;
  if (!success.schema) return envelope;
  const auto node = context.table.schemas.effective(*success.schema);
  if (!node || !is_object(*node)) return envelope;
  for (const Property& property : node->properties) {
    EnvelopeSlot slot{.role = role_of(property.name, wrapper, listed)};
    // Only `Other` slots get a spec; the rest have a null one. With wrapper `items`, a list answer
    // of `items`, `total` and `next` gets a spec for `next` alone, while around a single record
    // `total` would get one as well.
    if (slot.role == EnvelopeSlot::Role::Other) {
      slot.spec =
          std::make_shared<const world::ValueSpec>(context.value_spec(property.schema, property.name, "envelope"));
    }
    envelope.emplace_back(property.name, std::move(slot));
  }
  return envelope;
}

// The schema of the record an answer declares: the body itself, its items, or what its wrapper holds.
std::shared_ptr<const SchemaNode> declared_item(const Context& context, const RootPlan& plan,
                                                const ResponseSpec* success) {
  if (std::holds_alternative<RootPlan::Declared>(plan.form) || !success || !success->schema) return nullptr;
  const SchemaBook& book = context.table.schemas;
  auto node = book.effective(*success->schema);
  if (!node) return nullptr;
  const std::optional<std::string>& wrapper = plan.response_wrapper();
  if (is_object(*node)) {
    // An object without a wrapper is itself the record. With one, the search steps into that
    // member, and once more into its items if it is an array; a missing member or an array without
    // items gives null.
    if (wrapper) {
      const auto property = std::ranges::find(node->properties, *wrapper, &Property::name);
      if (property == node->properties.end()) return nullptr;
      node = book.effective(property->schema);
      if (node && node->kind == SchemaKind::Array) node = node->items ? book.effective(*node->items) : nullptr;
    }
  } else if (node->kind == SchemaKind::Array) {
    node = node->items ? book.effective(*node->items) : nullptr;
  } else if (node->alternatives.empty()) {
    // What is neither object nor array describes a record only if it offers alternatives. Such a
    // node is returned unresolved, and `declared_extras_of` picks among its alternatives.
    return nullptr;
  }
  return node;
}

std::optional<support::StringSet> declared_fields_of(const SchemaNode* item) {
  // Returns no set instead of an empty one, so that a schema that names no members stays distinct
  // from one that does. A choice of schemas without properties of its own ends here too.
  if (!item || item->properties.empty()) return std::nullopt;
  support::StringSet names;
  for (const Property& property : item->properties) names.insert(property.name);
  return names;
}

// The members that the declared record requires and the entity's records may not hold: fields the entity lacks,
// and fields it may leave out, which keep the value they have when the record holds them. Of a choice of schemas,
// the one whose requirements the entity's fields cover best is taken.
std::vector<world::FieldDef> declared_extras_of(const Context& context, const SchemaNode* item,
                                                const world::EntityType* entity) {
  if (!item || !entity) return {};
  // Counts the required members the entity has no field for; the lower the count, the better the
  // schema fits.
  const auto lacking = [&](const SchemaNode& node) {
    return std::ranges::count_if(
        node.properties, [&](const Property& property) { return property.required && !entity->field(property.name); });
  };
  std::shared_ptr<const SchemaNode> chosen;
  if (item->properties.empty()) {
    for (const SchemaRef& alternative : item->alternatives) {
      auto node = context.table.schemas.effective(alternative);
      // Strictly less, so the earlier alternative wins a tie: with counts 2, 0 and 0 the second is
      // taken. Alternatives without properties are passed over, as they would seem to fit
      // perfectly with a count of 0.
      if (node && !node->properties.empty() && (!chosen || lacking(*node) < lacking(*chosen))) chosen = std::move(node);
    }
  }
  const SchemaNode& declared = chosen ? *chosen : *item;
  std::vector<Property> absent;
  std::vector<world::FieldDef> optional;
  // If the schema requires `id`, `email` and `badge`, and the entity has a required `id`, an
  // optional `email` and no `badge`, then `badge` goes to `absent`, `email` to `optional`, and
  // `id` needs nothing. Optional relations are skipped.
  for (const Property& property : declared.properties) {
    if (!property.required) continue;
    const world::FieldDef* field = entity->field(property.name);
    if (!field) {
      absent.push_back(property);
    } else if (!field->required && !field->spec.relation()) {
      optional.push_back(*field);
      // Changes the copy only; the entity's own field in the graph stays optional.
      optional.back().required = true;
    }
  }
  std::vector<std::string> path;
  std::vector<world::FieldDef> fields = openapi::object_fields(absent, context.values, entity->name, path);
  std::ranges::move(optional, std::back_inserter(fields));
  return fields;
}

std::optional<ParentLink> parent_of(const Context& context, const Operation& operation, const RootPlan& plan) {
  // Only lists and creates can hang under a parent; the other forms address their record by its
  // own key or through the viewer.
  const bool nests =
      std::holds_alternative<RootPlan::List>(plan.form) || std::holds_alternative<RootPlan::Create>(plan.form);
  if (!nests) return std::nullopt;
  auto found = subresource_parent(context.graph.types, operation.segments, plan.entity());
  if (!found || !found->parent) return std::nullopt;
  // The parent's name is copied, so the link does not depend on the graph snapshot after the
  // build.
  return ParentLink{found->parent->name, std::move(found->param), std::move(found->field)};
}

}  // namespace

RestBackend RestBackend::build_with(const OperationTable& table, const std::shared_ptr<world::World>& world,
                                    const Behaviour& behaviour) {
  // Holding the snapshot keeps the types that `context` refers to alive during the whole build,
  // and makes all operations see the same graph.
  const std::shared_ptr<const world::EntityGraph> graph = world->graph();
  std::set<std::string, std::less<>> names;
  for (const world::EntityType& type : graph->types) names.insert(type.name);
  const profile::DefaultProfile profile;
  const Context context{table, *graph, openapi::SpecContext{table.schemas, names, profile}};
  const Pagination pagination = default_pagination();
  const std::optional<std::string> viewer = world->viewer();

  std::vector<RootPlan> plans;
  plans.reserve(table.operations.size());
  auto coverage = std::make_shared<Coverage>();
  for (const Operation& operation : table.operations) {
    // One plan is added per operation in table order; the second loop relies on this to pair plans
    // and operations by index.
    plans.push_back(plan_of(context, operation));
    (is_served(plans.back(), viewer) ? coverage->served : coverage->declared).push_back(operation.operation_id);
  }

  // Created once, outside the loop, because the guard protects requests across operations only if
  // all of them hold the same one.
  auto binding = std::make_shared<BindingState>();
  RestBackend backend{.coverage = coverage};
  backend.operations.reserve(plans.size());
  for (std::size_t index = 0; index < plans.size(); ++index) {
    const Operation& operation = table.operations[index];
    const ResponseSpec* success = success_response(operation);
    auto bound = std::make_shared<BoundOperation>();
    bound->operation_id = operation.operation_id;
    bound->method = operation.method;
    bound->path = operation.path;
    bound->status = success_status(success);
    if (success && success->media_type) bound->content_type = *success->media_type;
    // The plan is moved out of the vector, so everything below must read it through `plan`, never
    // through `plans[index]`.
    bound->plan = std::move(plans[index]);
    const RootPlan& plan = bound->plan;
    if (std::holds_alternative<RootPlan::Declared>(plan.form) && success && success->schema) {
      bound->declared_body = std::make_shared<const world::ValueSpec>(
          context.value_spec(*success->schema, operation.operation_id, operation.operation_id));
    }
    const auto* list = std::get_if<RootPlan::List>(&plan.form);
    if (plan.response_wrapper() && success) {
      bound->envelope = envelope_of(context, *success, *plan.response_wrapper(), list != nullptr);
    }
    if (list) {
      // If the graph does not know the type, the filter list stays empty.
      if (const world::EntityType* entity = graph->find(list->entity)) {
        bound->filterable = filterable_fields(*entity, *graph);
        const bool declares_query = std::ranges::any_of(operation.parameters, [](const Parameter& parameter) {
          return parameter.location == ParamLocation::Query;
        });
        // A document that declares query parameters limits the filters to those it names exactly:
        // with fields `status` and `age` and a declared `status` and `limit`, only `status`
        // remains. If it declares just `limit`, no filter is left; if it declares no query
        // parameter at all, every filterable field stays.
        if (declares_query) {
          std::erase_if(bound->filterable, [&](const auto& field) {
            return !std::ranges::any_of(operation.parameters, [&](const Parameter& parameter) {
              return parameter.location == ParamLocation::Query && parameter.name == field.first;
            });
          });
        }
      }
    }
    bound->parent = parent_of(context, operation, plan);
    // Kept in a local because the next two calls take a raw pointer into it. It is null for
    // `Declared` plans, which then get neither declared fields nor extras.
    const std::shared_ptr<const SchemaNode> item = declared_item(context, plan, success);
    bound->declared_fields = declared_fields_of(item.get());
    bound->declared_extras = declared_extras_of(context, item.get(), graph->find(plan.entity()));
    bound->pagination = pagination;
    bound->replica_lag = behaviour.replica_lag;
    bound->conditional = behaviour.conditional;
    bound->soft_delete = behaviour.soft_delete;
    bound->problem_json = behaviour.problem_json;
    bound->idempotency = behaviour.idempotency;
    bound->world = world;
    bound->coverage = coverage;
    bound->binding = binding;
    backend.operations.push_back(std::move(bound));
  }
  return backend;
}

}  // namespace tarnwhisk::schemas::bind::rest
