#include "schemas/bind/graphql/root.h"

#include <optional>
#include <utility>

#include "core/world/query.h"
#include "core/world/scope.h"
#include "core/world/store.h"
#include "core/world/values.h"
#include "core/world/viewer.h"
#include "core/world/world.h"
#include "graphql/schema.h"
#include "schemas/bind/graphql/request.h"
#include "schemas/bind/graphql/value.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

using core::world::EntityKey;
using core::world::EntityStore;
using core::world::Record;
using gql::Resolved;

// How many records an entity-typed field answered from its declared type lists.
constexpr std::size_t kDeclaredRecords = 10;

class RootCall {
 public:
  RootCall(core::world::World& world, Coverage& coverage, const RootFieldData& data, const gql::ResolveContext& context)
      : world_(world), store_(world.store()), coverage_(coverage), data_(data), context_(context) {}

  Result<Resolved> run() {
    Result<Resolved> value = std::visit([&](const auto& plan) { return answer(plan); }, data_.plan.form);
    // A field error shows what users see of the world's refusal: "conflict: …" keeps its prefix.
    if (!value) return std::unexpected(TarnwhiskError::msg(value.error()));
    if (data_.abstract && !data_.fallback_type.empty()) stand_in(*value, data_.fallback_type);
    if (data_.leaf) as_leaf(*value);
    return value;
  }

 private:
  Result<Resolved> answer(const RootPlan::Item& plan) {
    const auto key = key_of(plan);
    if (!key) return unkeyed(plan);
    for (const std::string& candidate : data_.plan.candidates()) {
      if (auto record = store_->get(candidate, EntityKey{{*key}})) return payload(*std::move(record));
    }
    if (data_.required) return fail("no `{}` with {} `{}`", plan.entity, plan.key_param, *key);
    return Resolved::null();
  }

  // A lookup given no key, where its key argument may be left out: by the other fields it names (`slug`), the first
  // record that holds them all; given none, a non-null field answers the first record of its type.
  Result<Resolved> unkeyed(const RootPlan::Item& plan) const {
    core::world::Selection selection = selection_from_args(context_.arguments, store_->graph(), plan.entity);
    // An argument left at null, as its default may leave it, names nothing.
    std::erase_if(selection.predicates,
                  [](const core::world::Predicate& predicate) { return predicate.value.is_null(); });
    if (selection.predicates.empty()) {
      if (data_.required) return first_record(data_.plan.candidates());
      return Resolved::null();
    }
    core::world::Selection first = selection;
    first.page = {core::world::Page::Offset{0, 1}};
    for (const std::string& type : data_.plan.candidates()) {
      if (!store_->graph().contains(type)) continue;
      core::world::PageResult page = TRY(core::world::list(*store_, type, first));
      if (!page.records.empty()) return payload(std::move(page.records.front()));
    }
    if (!data_.required) return Resolved::null();
    const core::world::Predicate& named = selection.predicates.front();
    return fail("no `{}` with {} `{}`", plan.entity, named.field,
                core::world::values::key_text(named.value).value_or(""));
  }

  Result<Resolved> answer(const RootPlan::List& plan) {
    if (plan.keys_param) {
      if (auto keys = key_strings(context_.arguments, *plan.keys_param)) return named_records(*keys);
    }
    const core::world::Selection selection = selection_from_args(context_.arguments, store_->graph(), plan.entity);
    auto shared = std::make_shared<const core::world::PageResult>(
        TRY(list_records(*store_, data_.plan.candidates(), selection, &context_.abandoned)));
    if (plan.connection || data_.connection) return parent_value({Parent::Page{std::move(shared)}});
    if (!data_.payload || data_.list) {
      std::vector<Resolved> items;
      items.reserve(shared->records.size());
      for (const Record& record : shared->records) items.push_back(payload(record));
      return records_in_lists(std::move(items), data_.lists);
    }
    return parent_value({Parent::Wrapped{Parent{Parent::Page{std::move(shared)}}}});
  }

  // One entry for each key, in order: its record among the candidates, or null.
  Resolved named_records(const std::vector<std::optional<std::string>>& keys) const {
    const std::vector<std::string> types = data_.plan.candidates();
    std::vector<Resolved> items;
    items.reserve(keys.size());
    for (const std::optional<std::string>& key : keys) {
      std::optional<Record> record;
      for (const std::string& type : types) {
        if (key && (record = store_->get(type, EntityKey{{*key}}))) break;
      }
      items.push_back(record ? payload(*std::move(record)) : Resolved::null());
    }
    return records_in_lists(std::move(items), data_.lists);
  }

  Result<Resolved> answer(const RootPlan::Create& plan) {
    const std::string& entity = created_type(plan);
    json::Value created = TRY(world_.create(entity, input_values(context_.arguments, plan.request_wrapper)));
    return written(record_of(entity, std::move(created)));
  }

  // A create of an interface or a union makes one of its entity types, the same for the same arguments and seed.
  const std::string& created_type(const RootPlan::Create& plan) const {
    if (plan.variants.empty()) return plan.entity;
    const std::uint64_t ordinal = args_ordinal(context_.field.name, context_.arguments);
    const std::uint64_t draw = core::world::scope_hash(store_->config().seed, "__create", ordinal);
    return plan.variants[draw % plan.variants.size()];
  }

  Result<Resolved> answer(const RootPlan::Write& plan) {
    const auto key = key_of(plan);
    if (!key) return fail("`{}` is required", plan.key_param);
    const std::string entity = TRY(holder_of(plan, *key));
    json::Value updated = TRY(world_.update(entity, *key, input_values(context_.arguments, plan.request_wrapper)));
    return written(record_of(entity, std::move(updated)));
  }

  Result<Resolved> answer(const RootPlan::Delete& plan) {
    const auto key = key_of(plan);
    if (!key) return fail("`{}` is required", plan.key_param);
    const std::string entity = TRY(holder_of(plan, *key));
    std::optional<Record> before = store_->get(entity, EntityKey{{*key}});
    if (before && data_.payload) hold_links(*before);
    TRY(world_.remove(entity, *key));
    if (data_.leaf) return leaf_answer(*key);
    if (!before) return Resolved::null();
    return payload(*std::move(before));
  }

  Result<Resolved> answer(const RootPlan::Viewer& plan) {
    const std::optional<std::string> viewer = world_.viewer();
    const std::vector<std::string> types = data_.plan.candidates();
    if (!viewer) {
      return fail(
          "`{}` has no viewer: name one with `world.viewer` and the "
          "credential will resolve to an instance of it",
          plan.entity);
    }
    if (std::ranges::find(types, *viewer) == types.end()) return first_record(types);
    const auto* credential = std::any_cast<std::optional<core::world::viewer::Credential>>(&context_.request);
    if (!credential || !*credential || (*credential)->text.empty()) return fail("no credential was presented");
    const auto key = core::world::viewer::Credential::bound_to(*credential, *store_, *viewer);
    if (!key) return Resolved::null();
    std::optional<Record> record = store_->get(*viewer, *key);
    if (!record) return Resolved::null();
    return payload(*std::move(record));
  }

  // A field of one record of a type that is not the viewer's: the first record of its types, the same at every read
  // while it stands; a record made up for the type when it has none and the field is non-null.
  Result<Resolved> first_record(const std::vector<std::string>& types) const {
    for (const std::string& type : types) {
      // The live keys as the store keeps them, not a copy of every key: a type may hold millions.
      const core::world::LiveKeys keys = store_->live_keys(type);
      for (std::size_t at = 0; at < keys.size(); ++at) {
        if (std::optional<Record> record = store_->get(type, keys[at])) return payload(*std::move(record));
      }
    }
    if (!data_.required || data_.payload) return Resolved::null();
    const std::uint64_t naming = args_ordinal(context_.field.name, context_.arguments);
    for (const std::string& type : types) {
      if (auto value = made_up_value(*store_, type, std::nullopt, naming, data_.abstract)) return *std::move(value);
    }
    return Resolved::null();
  }

  Result<Resolved> answer(const RootPlan::Declared&) {
    if (!data_.refusal.empty()) return fail("{}", data_.refusal);
    coverage_.declared_answers.fetch_add(1, std::memory_order_relaxed);
    if (!store_->graph().contains(data_.type_name)) {
      return json_field_value(generated_value(*data_.spec, context_.field.name, "__root", *store_, context_.arguments));
    }
    // The first live keys alone: a type may hold millions.
    const std::vector<EntityKey> keys =
        store_->live_keys_between(data_.type_name, 0, data_.list ? kDeclaredRecords : 1).second;
    if (!data_.list) {
      if (keys.empty() && data_.required) {
        const std::uint64_t naming = args_ordinal(context_.field.name, context_.arguments);
        return made_up_value(*store_, data_.type_name, std::nullopt, naming, data_.abstract).value_or(Resolved::null());
      }
      if (keys.empty()) return Resolved::null();
      std::optional<Record> record = store_->get(data_.type_name, keys.front());
      return record ? entity_value(*std::move(record), data_.abstract) : Resolved::null();
    }
    std::vector<Resolved> items;
    for (const EntityKey& key : keys) {
      if (auto record = store_->get(data_.type_name, key))
        items.push_back(entity_value(*std::move(record), data_.abstract));
    }
    return records_in_lists(std::move(items), data_.lists);
  }

  // Writes into a record about to be deleted the keys of the records it links to one by one, as a written record
  // holds them, so that its payload still finds them once the record, and with it the way to them, is gone.
  void hold_links(Record& record) const {
    const core::world::EntityType* type = store_->graph().find(record.entity);
    if (!type) return;
    for (const core::world::FieldDef& field : type->fields) {
      const core::world::Relation* relation = field.spec.relation();
      if (!relation || relation->many) continue;
      const std::string link(core::world::link_field_of(field));
      if (record.fields.contains(link)) continue;
      if (auto target = store_->relation_target(record.entity, record.key, field, *relation)) {
        record.fields[link] = json::Value(target->key.text());
      }
    }
  }

  // The entity type whose record a write addresses: its own, or through an interface or a union the first of the
  // types it stands for that holds the key.
  template <typename Plan>
  Result<std::string> holder_of(const Plan& plan, const std::string& key) const {
    if (plan.variants.empty()) return plan.entity;
    for (const std::string& type : plan.variants) {
      if (store_->get(type, EntityKey{{key}})) return type;
    }
    return fail("`{}` with key `{}` not found", plan.entity, key);
  }

  template <typename Plan>
  std::optional<std::string> key_of(const Plan& plan) const {
    return key_string(context_.arguments, store_->graph(), plan.entity, plan.key_param);
  }

  // A written record, as the world answers it: its fields, the key among them.
  Record record_of(const std::string& entity, json::Value fields) const {
    Record record{.entity = entity};
    if (auto* object = fields.if_object()) record.fields = std::move(*object);
    if (const core::world::EntityType* type = store_->graph().find(entity)) {
      for (const core::world::KeyPart& part : type->key) {
        const json::Value* value = record.fields.if_contains(part.field);
        record.key.parts.push_back(value ? core::world::values::key_text(*value).value_or("") : "");
      }
    }
    return record;
  }

  Result<Resolved> written(Record record) {
    if (data_.leaf) return leaf_answer(record.key.text());
    return payload(std::move(record));
  }

  // A write declared to answer a leaf: done, or the written record's key, or what the type declares.
  Result<Resolved> leaf_answer(const std::string& key) {
    if (!data_.list && data_.type_name == "Boolean") return Resolved::of_json(json::Value(true));
    if (!data_.list && (data_.type_name == "ID" || data_.type_name == "String")) {
      return Resolved::of_json(json::Value(key));
    }
    return answer(RootPlan::Declared{});
  }

  Resolved payload(Record record) const {
    if (data_.payload) return parent_value({Parent::Wrapped{Parent{std::move(record)}}});
    return entity_value(std::move(record), data_.abstract);
  }

  core::world::World& world_;
  std::shared_ptr<EntityStore> store_;
  Coverage& coverage_;
  const RootFieldData& data_;
  const gql::ResolveContext& context_;
};

}  // namespace

gql::FieldResolver root_field(std::shared_ptr<core::world::World> world, std::shared_ptr<Coverage> coverage,
                              RootFieldData data) {
  return [world = std::move(world), coverage = std::move(coverage),
          data = std::move(data)](const gql::ResolveContext& context) -> Result<Resolved> {
    return RootCall(*world, *coverage, data, context).run();
  };
}

}  // namespace tarnwhisk::schemas::bind::graphql
