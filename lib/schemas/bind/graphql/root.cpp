#include "schemas/bind/graphql/root.h"

#include <optional>
#include <span>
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
    if (!key) {
      if (data_.required) return fail("`{}` is required", plan.key_param);
      return Resolved::null();
    }
    for (const std::string& candidate : data_.plan.candidates()) {
      if (auto record = store_->get(candidate, EntityKey{{*key}})) return payload(*std::move(record));
    }
    if (data_.required) return fail("no `{}` with {} `{}`", plan.entity, plan.key_param, *key);
    return Resolved::null();
  }

  Result<Resolved> answer(const RootPlan::List& plan) {
    const core::world::Selection selection = selection_from_args(context_.arguments, store_->graph(), plan.entity);
    const std::vector<std::string> types = data_.plan.candidates();
    core::world::PageResult page;
    if (types.size() == 1) {
      page = TRY(core::world::list(*store_, types.front(), selection, &context_.abandoned));
    } else {
      page = core::world::paginate(TRY(gather(types, selection)), selection.page);
    }
    auto shared = std::make_shared<const core::world::PageResult>(std::move(page));
    if (plan.connection || data_.connection) return parent_value({Parent::Page{std::move(shared)}});
    if (!data_.payload) {
      std::vector<Resolved> items;
      items.reserve(shared->records.size());
      for (const Record& record : shared->records) items.push_back(entity_value(record, data_.abstract));
      return records_in_lists(std::move(items), data_.lists);
    }
    return parent_value({Parent::Wrapped{Parent{Parent::Page{std::move(shared)}}}});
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
    TRY(world_.remove(entity, *key));
    if (data_.leaf) return leaf_answer(*key);
    if (!before) return Resolved::null();
    return payload(*std::move(before));
  }

  Result<Resolved> answer(const RootPlan::Viewer& plan) {
    const std::optional<std::string> viewer = world_.viewer();
    const std::vector<std::string> types = data_.plan.candidates();
    if (!viewer || std::ranges::find(types, *viewer) == types.end()) {
      return fail(
          "`{}` has no viewer: name one with `world.viewer` and the "
          "credential will resolve to an instance of it",
          plan.entity);
    }
    const auto* credential = std::any_cast<std::optional<core::world::viewer::Credential>>(&context_.request);
    if (!credential || !*credential || (*credential)->text.empty()) return fail("no credential was presented");
    const std::vector<EntityKey> keys = store_->keys(*viewer);
    const auto key = core::world::viewer::Credential::bound_to(*credential, store_->config().seed, *viewer, keys);
    if (!key) return Resolved::null();
    std::optional<Record> record = store_->get(*viewer, *key);
    if (!record) return Resolved::null();
    return payload(*std::move(record));
  }

  Result<Resolved> answer(const RootPlan::Declared&) {
    coverage_.declared_answers.fetch_add(1, std::memory_order_relaxed);
    if (!store_->graph().contains(data_.type_name)) {
      return json_field_value(generated_value(*data_.spec, context_.field.name, "__root", *store_, context_.arguments));
    }
    const std::vector<EntityKey> keys = store_->keys(data_.type_name);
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
    for (const EntityKey& key : std::span(keys).first(std::min(keys.size(), kDeclaredRecords))) {
      if (auto record = store_->get(data_.type_name, key))
        items.push_back(entity_value(*std::move(record), data_.abstract));
    }
    return records_in_lists(std::move(items), data_.lists);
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

  // The records of several entity types that pass the filter, in the order one list of them would take. It reads
  // them all, so it asks now and then whether the client has left, and stops if so.
  Result<std::vector<Record>> gather(const std::vector<std::string>& types,
                                     const core::world::Selection& selection) const {
    constexpr std::size_t kAskEvery = 4096;
    std::vector<Record> records;
    std::size_t read = 0;
    for (const std::string& type : types) {
      if (!store_->graph().contains(type)) continue;
      for (const EntityKey& key : store_->keys(type)) {
        if (++read % kAskEvery == 0 && context_.abandoned && context_.abandoned()) return fail("the client has left");
        std::optional<Record> record = store_->get(type, key);
        if (!record) continue;
        const bool passes = std::ranges::all_of(selection.predicates, [&](const core::world::Predicate& predicate) {
          return core::world::matches(record->fields, predicate);
        });
        if (passes) records.push_back(*std::move(record));
      }
    }
    if (!selection.sort.empty()) core::world::sort_records(records, selection.sort);
    return records;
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
