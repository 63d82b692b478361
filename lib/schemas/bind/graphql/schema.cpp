#include "schemas/bind/graphql/schema.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/world/world.h"
#include "graphql/coercion.h"
#include "graphql/parser.h"
#include "schemas/bind/graphql/classify.h"
#include "schemas/bind/graphql/type_shape.h"
#include "schemas/bind/graphql/value.h"
#include "schemas/graphql_entities.h"
#include "support/text.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

namespace gql = tarnwhisk::graphql;
using core::world::EntityGraph;

constexpr std::array<std::string_view, 5> kBuiltinScalars{"Int", "Float", "String", "Boolean", "ID"};

bool same_type(const TypeRef& a, const TypeRef& b) {
  if (a.is_non_null() != b.is_non_null() || a.is_list() != b.is_list()) return false;
  if (a.inner()) return same_type(*a.inner(), *b.inner());
  return a.name() == b.name();
}

// A client checks arguments too: the object field takes each argument of the interface field with the same type,
// and every argument of its own that it adds is optional.
const InputValueDefinition* argument_of(const FieldDefinition& field, std::string_view name) {
  const auto found = std::ranges::find(field.args, name, &InputValueDefinition::name);
  return found == field.args.end() ? nullptr : &*found;
}

bool arguments_fit(const FieldDefinition& field, const FieldDefinition& wanted) {
  const bool takes_all = std::ranges::all_of(wanted.args, [&](const InputValueDefinition& argument) {
    const InputValueDefinition* own = argument_of(field, argument.name);
    return own && same_type(own->type, argument.type);
  });
  return takes_all && std::ranges::all_of(field.args, [&](const InputValueDefinition& argument) {
           return !argument.type.is_non_null() || argument.default_value || argument_of(wanted, argument.name);
         });
}

// A default that is no GraphQL value is left out, as if the schema declared none.
std::optional<gql::Value> default_of(const InputValueDefinition& definition) {
  if (!definition.default_value) return std::nullopt;
  auto value = gql::parse_value(*definition.default_value);
  if (!value) return std::nullopt;
  return *std::move(value);
}

std::vector<gql::InputValue> input_values_of(const std::vector<InputValueDefinition>& definitions) {
  std::vector<gql::InputValue> values;
  values.reserve(definitions.size());
  for (const InputValueDefinition& definition : definitions) {
    values.push_back(
        {.name = definition.name, .type = dyn_type_ref(definition.type), .default_value = default_of(definition)});
  }
  return values;
}

// A schema of the input types of `model` alone, with their defaults as they stand, to judge defaults by.
Result<std::shared_ptr<const gql::Schema>> judge_of(const gql::SchemaModel& model) {
  gql::SchemaModel inputs{.query_type = model.query_type};
  for (const gql::Type& type : model.types) {
    if (type.is_input()) inputs.types.push_back(type);
  }
  gql::Type& root = inputs.types.emplace_back();
  root.kind = gql::TypeKind::Object;
  root.name = model.query_type.value_or("Query");
  root.fields.push_back({.name = "inputs", .type = {.name = "Boolean"}});
  return gql::Schema::make(std::move(inputs));
}

bool fits_default(const gql::Schema& judge, const gql::InputValue& value) {
  return !value.default_value || gql::coerce_literal(judge, *value.default_value, value.type, nullptr);
}

// The input fields whose defaults do not fit, judged with the defaults of every input field as they stand.
std::vector<gql::InputValue*> unfit_input_defaults(gql::SchemaModel& model, const gql::Schema& judge) {
  std::vector<gql::InputValue*> unfit;
  for (gql::Type& type : model.types) {
    for (gql::InputValue& field : type.input_fields) {
      if (!fits_default(judge, field)) unfit.push_back(&field);
    }
  }
  return unfit;
}

// A default that does not fit its type would fail every request that leaves the argument out: it is left out, as if
// the schema declared none. A default of an input object takes the defaults of the fields it leaves out, so the
// defaults of input fields are settled first: one that fails only through another that does not fit is kept once
// that one is gone. Each round removes at least one default, so the rounds end.
void drop_unfit_defaults(gql::SchemaModel& model) {
  for (;;) {
    const auto judge = judge_of(model);
    if (!judge) return;
    const std::vector<gql::InputValue*> unfit = unfit_input_defaults(model, **judge);
    if (unfit.empty()) break;
    std::vector<std::optional<gql::Value>> removed;
    removed.reserve(unfit.size());
    for (gql::InputValue* field : unfit) removed.push_back(std::exchange(field->default_value, std::nullopt));
    const auto without = judge_of(model);
    if (!without) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < unfit.size(); ++i) {
      gql::InputValue probe = *unfit[i];
      probe.default_value = removed[i];
      if (fits_default(**without, probe)) {
        unfit[i]->default_value = std::move(removed[i]);
        ++kept;
      }
    }
    // Every one fits once the others are gone, and fails while they stand: they lean on each other, and go together.
    if (kept == unfit.size()) {
      for (gql::InputValue* field : unfit) field->default_value.reset();
    }
  }
  const auto judge = judge_of(model);
  if (!judge) return;
  for (gql::Type& type : model.types) {
    for (gql::Field& field : type.fields) {
      for (gql::InputValue& argument : field.arguments) {
        if (!fits_default(**judge, argument)) argument.default_value.reset();
      }
    }
  }
}

class Builder {
 public:
  Builder(const ParsedSchema& schema, const EntityGraph& graph, std::shared_ptr<core::world::World> world)
      : schema_(schema), graph_(graph), world_(std::move(world)), facts_(SchemaFacts::of(schema)) {
    coverage_ = std::make_shared<Coverage>();
  }

  Result<GraphQLBackend> build() && {
    if (!schema_.query_type) return fail("Schema has no query root");
    if (schema_.subscription_type) {
      coverage_->unserved.push_back(fmt::format("{} (subscriptions are not served)", *schema_.subscription_type));
    }
    if (schema_.fault) return fail("Could not build an executable schema: {}", *schema_.fault);
    gql::SchemaModel model{.query_type = schema_.query_type, .mutation_type = schema_.mutation_type};
    sort_types();
    keep_interfaces();
    for (const TypeDefinition* type : types_) {
      if (type->name == schema_.subscription_type) continue;
      if (type->kind == TypeKind::Scalar && support::is_one_of(type->name, kBuiltinScalars)) continue;
      model.types.push_back(is_root(*type) ? root_type(*type) : registered(*type));
    }
    for (const DirectiveDefinition& directive : schema_.directives) {
      model.directives.push_back({.name = directive.name,
                                  .arguments = input_values_of(directive.args),
                                  .locations = directive.locations,
                                  .repeatable = directive.repeatable});
    }
    drop_unfit_defaults(model);
    auto executable = gql::Schema::make(std::move(model));
    if (!executable) return fail("Could not build an executable schema: {}", executable.error().text());
    return GraphQLBackend{*std::move(executable), std::move(coverage_), std::move(world_), std::move(long_writes_)};
  }

 private:
  bool is_root(const TypeDefinition& type) const {
    return type.kind == TypeKind::Object && (type.name == schema_.query_type || type.name == schema_.mutation_type);
  }

  void sort_types() {
    types_.reserve(schema_.types.size());
    for (const auto& [name, type] : schema_.types) types_.push_back(&type);
    std::ranges::sort(types_, {}, [](const TypeDefinition* type) -> std::string_view { return type->name; });
  }

  // Which interfaces each object keeps, and so which object stands for an embedded value of an interface. An object
  // keeps an interface whose fields its own fit; dropping one can unfit the objects whose fields answer the type that
  // left it, so those are judged again until no drop is left to make. Only they are, so that a long chain of such
  // drops costs its length and not its square.
  void keep_interfaces() {
    std::vector<const TypeDefinition*> objects;
    support::StringMap<std::vector<const TypeDefinition*>> answering;
    for (const TypeDefinition* type : types_) {
      if (type->kind != TypeKind::Object || type->name == schema_.subscription_type) continue;
      objects.push_back(type);
      kept_[type->name] = declared_interfaces(*type);
      for (const FieldDefinition& field : type->fields) answering[field.type.name()].push_back(type);
    }
    std::vector<const TypeDefinition*> pending(objects.rbegin(), objects.rend());
    support::StringSet queued;
    for (const TypeDefinition* type : objects) queued.insert(type->name);
    while (!pending.empty()) {
      const TypeDefinition* type = pending.back();
      pending.pop_back();
      queued.erase(type->name);
      std::vector<std::string>& kept = kept_[type->name];
      std::vector<std::string> unfit;
      for (const std::string& name : kept) {
        if (!implements_fit(*type, schema_.type(name))) unfit.push_back(name);
      }
      if (unfit.empty()) continue;
      std::erase_if(kept, [&](const std::string& name) { return support::is_one_of(name, unfit); });
      const auto* answerers = support::lookup(answering, type->name);
      if (!answerers) continue;
      for (const TypeDefinition* answerer : *answerers) {
        if (queued.insert(answerer->name).second) pending.push_back(answerer);
      }
    }
    for (const TypeDefinition* type : objects) {
      const std::vector<std::string>& kept = kept_[type->name];
      for (const std::string& name : declared_interfaces(*type)) {
        if (!support::is_one_of(name, kept)) {
          coverage_->dropped_implements.push_back(fmt::format("{} implements {}", type->name, name));
          continue;
        }
        // A root answers from its own resolvers, never as an embedded value.
        if (!is_root(*type)) first_implementer_.try_emplace(name, type->name);
        possible_of(name).push_back(type->name);
      }
    }
    for (const TypeDefinition* type : types_) {
      if (type->kind != TypeKind::Union) continue;
      std::vector<std::string>& possible = possible_of(type->name);
      for (const TypeRef& member : type->possible_types) {
        if (!support::is_one_of(member.name(), possible)) possible.push_back(member.name());
      }
    }
  }

  // The interfaces a type names, each once, in the order it names them.
  static std::vector<std::string> declared_interfaces(const TypeDefinition& type) {
    std::vector<std::string> names;
    for (const TypeRef& reference : type.interfaces) {
      if (!support::is_one_of(reference.name(), names)) names.push_back(reference.name());
    }
    return names;
  }

  bool implements_fit(const TypeDefinition& object, const TypeDefinition* interface) const {
    if (!interface) return false;
    if (object.fields.empty()) return interface->fields.empty();
    return std::ranges::all_of(interface->fields, [&](const FieldDefinition& wanted) {
      const FieldDefinition* field = object.field(wanted.name);
      return field && fits(field->type, wanted.type) && arguments_fit(*field, wanted);
    });
  }

  // Whether an object field of type `field` can stand for an interface field of type `wanted`: the same type or a
  // more non-null form of it, where the named type inside may be one that the interface field's stands for.
  bool fits(const TypeRef& field, const TypeRef& wanted) const {
    if (wanted.is_non_null()) return field.is_non_null() && fits(*field.inner(), *wanted.inner());
    if (field.is_non_null()) return fits(*field.inner(), wanted);
    if (field.is_list() || wanted.is_list())
      return field.is_list() && wanted.is_list() && fits(*field.inner(), *wanted.inner());
    return field.name() == wanted.name() || stands_for(field.name(), wanted.name());
  }

  // Whether `abstract` stands for the type `concrete` in the served schema: a union for its members, an interface
  // for the objects that keep it and the interfaces that implement it.
  bool stands_for(std::string_view concrete, std::string_view abstract) const {
    const TypeDefinition* type = schema_.type(concrete);
    const TypeDefinition* over = schema_.type(abstract);
    if (!type || !over) return false;
    const auto named = [&](const TypeRef& reference) { return reference.name() == abstract; };
    if (over->kind == TypeKind::Union) {
      return type->kind == TypeKind::Object && std::ranges::any_of(over->possible_types, [&](const TypeRef& member) {
               return member.name() == concrete;
             });
    }
    if (over->kind != TypeKind::Interface) return false;
    if (type->kind == TypeKind::Interface) return std::ranges::any_of(type->interfaces, named);
    const std::vector<std::string>* kept = support::lookup(kept_, concrete);
    return kept && support::is_one_of(abstract, *kept);
  }

  std::vector<std::string>& possible_of(const std::string& abstract) {
    auto& possible = possible_[abstract];
    if (!possible) possible = std::make_shared<std::vector<std::string>>();
    return *possible;
  }

  // The object types an interface or a union stands for in the served schema; null for any other type.
  std::shared_ptr<const std::vector<std::string>> possible(std::string_view abstract) const {
    const auto* found = support::lookup(possible_, abstract);
    return found ? *found : nullptr;
  }

  // A plan over an interface or a union answers only the types that still stand for it; with none left, the field
  // is answered from its declared type.
  RootPlan served_plan(RootPlan plan) const {
    std::vector<std::string>* variants = plan.variants();
    const auto standing = possible(plan.entity());
    if (!variants || !standing) return plan;
    std::erase_if(*variants,
                  [&](const std::string& name) { return std::ranges::find(*standing, name) == standing->end(); });
    if (variants->empty() && !graph_.contains(plan.entity())) return {RootPlan::Declared{}};
    return plan;
  }

  gql::Type registered(const TypeDefinition& type) {
    gql::Type registered;
    registered.kind = type.kind;
    registered.name = type.name;
    switch (type.kind) {
      case TypeKind::Scalar: break;
      case TypeKind::Object:
        registered.interfaces = kept_[type.name];
        for (const FieldDefinition& field : type.fields) registered.fields.push_back(entity_type_field(type, field));
        break;
      case TypeKind::Interface:
        registered.interfaces = declared_interfaces(type);
        for (const FieldDefinition& field : type.fields) {
          registered.fields.push_back(
              {.name = field.name, .arguments = input_values_of(field.args), .type = dyn_type_ref(field.type)});
        }
        break;
      case TypeKind::Union:
        // A member named twice is held once, as a repeated interface of an object is.
        for (const TypeRef& member : type.possible_types) {
          if (!support::is_one_of(member.name(), registered.members)) registered.members.push_back(member.name());
        }
        break;
      case TypeKind::Enum:
        for (const EnumValueDefinition& value : type.enum_values) registered.values.push_back({.name = value.name});
        break;
      case TypeKind::InputObject: registered.input_fields = input_values_of(type.input_fields); break;
    }
    return registered;
  }

  gql::Type root_type(const TypeDefinition& type) {
    const bool on_mutation_root = type.name != *schema_.query_type;
    gql::Type root;
    root.kind = TypeKind::Object;
    root.name = type.name;
    root.interfaces = kept_[type.name];
    for (const FieldDefinition& field : type.fields) {
      RootFieldData data = root_data(field, on_mutation_root);
      if (may_write_long(data.plan)) long_writes_.insert(field.name);
      const bool declared = std::holds_alternative<RootPlan::Declared>(data.plan.form);
      (declared ? coverage_->declared : coverage_->served).push_back(fmt::format("{}.{}", type.name, field.name));
      root.fields.push_back({.name = field.name,
                             .arguments = input_values_of(field.args),
                             .type = dyn_type_ref(field.type),
                             .resolve = root_field(world_, coverage_, std::move(data))});
    }
    return root;
  }

  bool may_write_long(const RootPlan& plan) const {
    if (!std::holds_alternative<RootPlan::Delete>(plan.form)) return false;
    return std::ranges::any_of(plan.candidates(),
                               [&](const std::string& type) { return core::world::may_have_dependents(graph_, type); });
  }

  RootFieldData root_data(const FieldDefinition& field, bool on_mutation_root) const {
    const std::string& named = field.type.name();
    const TypeDefinition* type = schema_.type(named);
    RootPlan plan = served_plan(classify_root_field(field, on_mutation_root, schema_, graph_, facts_.objects));
    // A delete that would answer its declared type without deleting anything says so instead.
    std::string refusal;
    if (on_mutation_root && deletes(field.name) && std::holds_alternative<RootPlan::Declared>(plan.form)) {
      refusal = fmt::format("`{}` finds no record to delete: none of its arguments names the key of an entity type",
                            field.name);
    }
    return {
        .plan = std::move(plan),
        .payload = type && type->kind == TypeKind::Object && !graph_.contains(named),
        .spec = spec_of(field),
        .list = is_list(field.type),
        .lists = field.type.list_depth(),
        .connection = connection_node(named).has_value(),
        .abstract = is_abstract(type),
        .required = is_required(field.type),
        .leaf = is_leaf(type, named),
        .type_name = named,
        .fallback_type = is_abstract(type) ? fallback_of(*type) : std::string(),
        .refusal = std::move(refusal),
    };
  }

  gql::Field entity_type_field(const TypeDefinition& owner, const FieldDefinition& field) {
    const std::string& named = field.type.name();
    const TypeDefinition* type = schema_.type(named);
    EntityFieldData data{
        .node = connection_node(named),
        .parent = owner.name,
        .field = field.name,
        .type_name = named,
        .spec = is_required(field.type) ? spec_of(field) : nullptr,
        .entity = graph_.contains(named),
        .relation = is_relation(owner.name, field.name),
        .list = is_list(field.type),
        .lists = field.type.list_depth(),
        .abstract = is_abstract(type),
        .leaf = is_leaf(type, named),
        .fallback_type = is_abstract(type) ? fallback_of(*type) : std::string(),
        .possible = possible(named),
        .nodes = connection_nodes(named),
    };
    return {.name = field.name,
            .arguments = input_values_of(field.args),
            .type = dyn_type_ref(field.type),
            .resolve = entity_field(world_, std::move(data))};
  }

  std::shared_ptr<const core::world::ValueSpec> spec_of(const FieldDefinition& field) const {
    std::vector<std::string> visiting;
    return std::make_shared<const core::world::ValueSpec>(entities::value_spec(
        field.type, field.name, std::nullopt, schema_, facts_.objects, facts_.connections, "", visiting));
  }

  bool is_relation(std::string_view type, std::string_view field) const {
    const core::world::EntityType* entity = graph_.find(type);
    const core::world::FieldDef* definition = entity ? entity->field(field) : nullptr;
    return definition && definition->spec.relation();
  }

  static bool is_leaf(const TypeDefinition* type, std::string_view name) {
    return type ? (type->kind == TypeKind::Scalar || type->kind == TypeKind::Enum)
                : support::is_one_of(name, kBuiltinScalars);
  }

  static bool is_abstract(const TypeDefinition* type) {
    return type && (type->kind == TypeKind::Interface || type->kind == TypeKind::Union);
  }

  // The object type that stands for an embedded value of an interface or union: the union's first member, or the first
  // implementer by name.
  std::string fallback_of(const TypeDefinition& type) const {
    if (type.kind == TypeKind::Union) return type.possible_types.empty() ? "" : type.possible_types.front().name();
    const std::string* implementer = support::lookup(first_implementer_, type.name);
    return implementer ? *implementer : "";
  }

  // The node entity type of a connection type: its first `edges` field names a type with fields, whose first `node`
  // field names an entity type.
  std::optional<std::string> connection_node(std::string_view name) const {
    const TypeDefinition* type = schema_.type(name);
    if (!type || !type->field("pageInfo")) return std::nullopt;
    const FieldDefinition* edges = type->field("edges");
    const TypeDefinition* edge = edges ? schema_.type(edges->type.name()) : nullptr;
    if (!edge || edge->fields.empty()) return std::nullopt;
    const FieldDefinition* node = edge->field("node");
    if (!node || !graph_.contains(node->type.name())) return std::nullopt;
    return node->type.name();
  }

  // The entity types of the nodes of a connection type: the node entity type, or the entity types that an
  // interface or union node stands for; null for any other type, and where it stands for none.
  std::shared_ptr<const std::vector<std::string>> connection_nodes(const std::string& name) {
    if (const auto* known = support::lookup(connection_nodes_, name)) return *known;
    std::shared_ptr<const std::vector<std::string>> nodes;
    const TypeDefinition* type = schema_.type(name);
    const FieldDefinition* edges = type && type->field("pageInfo") ? type->field("edges") : nullptr;
    const TypeDefinition* edge = edges ? schema_.type(edges->type.name()) : nullptr;
    const FieldDefinition* node = edge ? edge->field("node") : nullptr;
    if (node && graph_.contains(node->type.name())) {
      nodes = std::make_shared<const std::vector<std::string>>(std::vector{node->type.name()});
    } else if (const auto standing = node ? possible(node->type.name()) : nullptr) {
      std::vector<std::string> entities;
      std::ranges::copy_if(*standing, std::back_inserter(entities),
                           [&](const std::string& member) { return graph_.contains(member); });
      if (!entities.empty()) nodes = std::make_shared<const std::vector<std::string>>(std::move(entities));
    }
    connection_nodes_.emplace(name, nodes);
    return nodes;
  }

  const ParsedSchema& schema_;
  const EntityGraph& graph_;
  std::shared_ptr<core::world::World> world_;
  SchemaFacts facts_;
  std::shared_ptr<Coverage> coverage_;
  std::vector<const TypeDefinition*> types_;
  support::StringMap<std::vector<std::string>> kept_;
  support::StringMap<std::string> first_implementer_;
  support::StringMap<std::shared_ptr<std::vector<std::string>>> possible_;
  support::StringMap<std::shared_ptr<const std::vector<std::string>>> connection_nodes_;
  support::StringSet long_writes_;
};

}  // namespace

Result<GraphQLBackend> GraphQLBackend::build(const ParsedSchema& schema, std::shared_ptr<core::world::World> world) {
  const std::shared_ptr<core::world::EntityStore> store = world->store();
  return Builder(schema, store->graph(), std::move(world)).build();
}

}  // namespace tarnwhisk::schemas::bind::graphql
