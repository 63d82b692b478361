#include "schemas/bind/graphql/value.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/world/generate.h"
#include "core/world/values.h"
#include "core/world/world.h"
#include "schemas/bind/graphql/request.h"
#include "schemas/bind/text_hash.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

using core::world::PageResult;
using core::world::Record;
using gql::Resolved;

std::string cursor_of(const Record& record) { return record.key.text(); }

// A member of a JSON object as an answer; none when it is missing or null.
std::optional<Resolved> member_value(const json::Value* member) {
  if (!member || member->is_null()) return std::nullopt;
  return json_field_value(*member);
}

Resolved records_value(const PageResult& page, bool abstract, std::size_t lists = 1) {
  std::vector<Resolved> items;
  items.reserve(page.records.size());
  for (const Record& record : page.records) items.push_back(entity_value(record, abstract));
  return records_in_lists(std::move(items), lists);
}

std::optional<Resolved> optional_text(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Resolved::of_json(json::Value(*text));
}

std::optional<Resolved> page_field(const std::shared_ptr<const PageResult>& page, const EntityFieldData& data) {
  const std::string& field = data.field;
  if (field == "edges") {
    std::vector<Resolved> edges;
    edges.reserve(page->records.size());
    for (const Record& record : page->records) {
      edges.push_back(parent_value({Parent::Edge{record, cursor_of(record)}}));
    }
    return Resolved::of_list(std::move(edges));
  }
  if (field == "nodes") return records_value(*page, data.abstract);
  if (field == "pageInfo") return parent_value({Parent::Page{page}});
  if (field == "totalCount") return Resolved::of_json(json::Value(page->total));
  if (field == "hasNextPage") return Resolved::of_json(json::Value(page->has_next));
  if (field == "hasPreviousPage") return Resolved::of_json(json::Value(page->has_previous));
  if (field == "startCursor") return optional_text(page->start_cursor);
  if (field == "endCursor") return optional_text(page->end_cursor);
  // Nothing of a page answers any other field: a non-null one gets a generated value.
  return std::nullopt;
}

// Whether a record of `type` answers the field as it stands: the field's own type, or one its type stands for.
bool answers_as(std::string_view type, const EntityFieldData& data) {
  if (data.entity) return type == data.type_name;
  return data.possible && std::ranges::find(*data.possible, type) != data.possible->end();
}

// The record that `record` links to through its relation `field`: the one the store links it to, else, for a
// record the store no longer holds, the one its own copy names (a deleted record keeps its links there).
std::optional<Record> linked_record(const core::world::EntityStore& store, const Record& record,
                                    const core::world::FieldDef& field, const core::world::Relation& relation) {
  if (auto target = store.relation_target(record.entity, record.key, field, relation)) return target;
  const json::Value* held = record.fields.if_contains(core::world::link_field_of(field));
  const auto text = held ? core::world::values::key_text(*held) : std::nullopt;
  if (!text) return std::nullopt;
  for (const std::string_view candidate : relation.candidates()) {
    if (auto target = store.get(candidate, core::world::entity_key_of(store.graph(), candidate, *text))) return target;
  }
  return std::nullopt;
}

// What a payload's field of another type answers from the record it holds, as the repository of a deleted issue:
// the record linked through the relation of the field's name, else through the first relation to the field's type.
std::optional<Resolved> linked_value(const core::world::World& world, const Record& record,
                                     const EntityFieldData& data) {
  const auto store = world.store();
  const core::world::EntityType* type = store->graph().find(record.entity);
  if (!type) return std::nullopt;
  const auto reaches = [&](const core::world::FieldDef& field) {
    const core::world::Relation* relation = field.spec.relation();
    return relation && (relation->target == data.type_name ||
                        std::ranges::any_of(relation->candidates(),
                                            [&](std::string_view candidate) { return answers_as(candidate, data); }));
  };
  const core::world::FieldDef* field = type->field(data.field);
  if (!field || !reaches(*field)) {
    const auto found = std::ranges::find_if(type->fields, reaches);
    field = found == type->fields.end() ? nullptr : &*found;
  }
  if (!field) return std::nullopt;
  auto target = linked_record(*store, record, *field, *field->spec.relation());
  if (!target || !answers_as(target->entity, data)) return std::nullopt;
  Resolved value = entity_value(*std::move(target), data.abstract);
  if (data.list) return records_in_lists({std::move(value)}, data.lists);
  return value;
}

std::optional<Resolved> wrapped_field(const core::world::World& world, const Parent& inner,
                                      const EntityFieldData& data) {
  if (data.entity || data.abstract) {
    if (const auto* record = std::get_if<Record>(&inner.form)) {
      if (!answers_as(record->entity, data)) return linked_value(world, *record, data);
      Resolved value = entity_value(*record, data.abstract);
      if (data.list) return records_in_lists({std::move(value)}, data.lists);
      return value;
    }
    if (const auto* page = std::get_if<Parent::Page>(&inner.form)) {
      return records_value(*page->page, data.abstract, data.lists);
    }
    return parent_value(inner);
  }
  if (const auto* page = std::get_if<Parent::Page>(&inner.form); page && data.node) return parent_value(inner);
  if (data.list) return Resolved::of_list({});
  return std::nullopt;
}

Result<std::optional<Resolved>> record_field(const core::world::World& world, const Record& record,
                                             const EntityFieldData& data, const gql::Arguments& arguments) {
  // A plain member needs no store: the record holds it.
  if (!data.relation) return member_value(record.fields.if_contains(data.field));
  const auto store = world.store();
  const core::world::EntityType* type = store->graph().find(data.parent);
  const core::world::FieldDef* field = type ? type->field(data.field) : nullptr;
  const core::world::Relation* relation = field ? field->spec.relation() : nullptr;
  if (!relation) return member_value(record.fields.if_contains(data.field));
  const bool connection = std::holds_alternative<core::world::Carrier::Connection>(relation->carrier.form);
  const bool listed = std::holds_alternative<core::world::ValueSpec::List>(field->spec.form);
  if (!connection && (data.entity || data.abstract) && !listed) {
    auto target = linked_record(*store, record, *field, *relation);
    if (!target) return std::nullopt;
    return entity_value(*std::move(target), data.abstract);
  }
  const core::world::Selection selection = selection_from_args(arguments, store->graph(), relation->target);
  auto page = store->related(data.parent, record.key, data.field, selection);
  if (!page) return std::unexpected(std::move(page).error());
  if (!connection) return records_value(*page, data.abstract, std::max<std::size_t>(data.lists, 1));
  return parent_value({Parent::Page{std::make_shared<const PageResult>(*std::move(page))}});
}

Result<std::optional<Resolved>> resolve_from(const core::world::World& world, const Parent& parent,
                                             const EntityFieldData& data, const gql::Arguments& arguments) {
  return std::visit(
      [&](const auto& form) -> Result<std::optional<Resolved>> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Parent::Json>) {
          return field_of_json(form.value, data.field);
        } else if constexpr (std::is_same_v<Form, Parent::Page>) {
          return page_field(form.page, data);
        } else if constexpr (std::is_same_v<Form, Parent::Edge>) {
          if (data.field == "node") return entity_value(form.record, data.abstract);
          if (data.field == "cursor") return Resolved::of_json(json::Value(form.cursor));
          return std::nullopt;
        } else if constexpr (std::is_same_v<Form, Parent::Wrapped>) {
          return wrapped_field(world, *form.inner, data);
        } else {
          return record_field(world, form, data, arguments);
        }
      },
      parent.form);
}

// The key text that a record's relation field names, where the record holds one: in the field that keeps the link,
// or in a member named for it, as `authorId` beside `author`.
std::optional<std::string> named_key(const core::world::EntityStore& store, const Record& record,
                                     const EntityFieldData& data) {
  const core::world::EntityType* type = store.graph().find(record.entity);
  const core::world::FieldDef* field = type ? type->field(data.field) : nullptr;
  const std::string_view link = field ? core::world::link_field_of(*field) : std::string_view(data.field);
  for (const std::string& name : {std::string(link), data.field + "Id"}) {
    const json::Value* held = record.fields.if_contains(name);
    if (auto text = held ? core::world::values::key_text(*held) : std::nullopt) return text;
  }
  return std::nullopt;
}

// A parent that holds no key still names one record: the one drawn for the parent's place among the records of its
// type and the field, or for the draw of a parent made up itself. A generated key counts back from the moment the
// world was built, so it names the parent only where it has neither (a record created at run time).
std::uint64_t place_naming(const core::world::EntityStore& store, const Parent& parent, const Record& owner,
                           std::string_view field) {
  if (const auto ordinal = store.ordinal_of(owner.entity, owner.key))
    return text_hash(fmt::format("{}#{}.{}", owner.entity, *ordinal, field));
  if (parent.drawn) return text_hash(fmt::format("{}~{}.{}", owner.entity, *parent.drawn, field));
  return text_hash(fmt::format("{}/{}.{}", owner.entity, owner.key.text(), field));
}

// What a non-null field of records answers when nothing else does, as below an embedded object, where no link
// leads anywhere: a connection or a list answers the records of its type (of the types an interface or union
// stands for), filtered, sorted and paged by its arguments; a single record is one of them, the same for the same
// arguments. A type without records answers one made up for it, under the key the parent names.
std::optional<Resolved> stand_in_records(const core::world::EntityStore& store, const EntityFieldData& data,
                                         const Parent* parent, const gql::Arguments& arguments) {
  if (data.nodes) {
    auto page = list_records(store, *data.nodes, selection_from_args(arguments, store.graph(), data.nodes->front()));
    if (!page) page = core::world::PageResult{};
    return parent_value({Parent::Page{std::make_shared<const PageResult>(*std::move(page))}});
  }
  if (!data.entity && !data.possible) return std::nullopt;
  const std::vector<std::string> types = data.entity ? std::vector{data.type_name} : *data.possible;
  if (types.empty()) return std::nullopt;
  if (data.list) {
    auto page = list_records(store, types, selection_from_args(arguments, store.graph(), types.front()));
    return page ? records_value(*page, data.abstract, data.lists) : Resolved::of_list({});
  }
  const std::uint64_t ordinal = args_ordinal(data.field, arguments);
  for (const std::string& type : types) {
    const std::optional<core::world::EntityKey> key = store.picked_live_key(type, ordinal);
    if (!key) continue;
    if (auto record = store.get(type, *key)) return entity_value(*std::move(record), data.abstract);
  }
  const Record* owner = parent ? std::get_if<Record>(&parent->form) : nullptr;
  std::optional<std::string> key = owner ? named_key(store, *owner, data) : std::nullopt;
  const std::uint64_t naming = owner ? place_naming(store, *parent, *owner, data.field) : ordinal;
  for (const std::string& type : types) {
    if (auto value = made_up_value(store, type, key, naming, data.abstract)) return value;
  }
  return std::nullopt;
}

}  // namespace

Result<PageResult> list_records(const core::world::EntityStore& store, const std::vector<std::string>& types,
                                const core::world::Selection& selection, const std::function<bool()>* abandoned) {
  if (types.size() == 1) return core::world::list(store, types.front(), selection, abandoned);
  // The records of several types are all read, so the list asks now and then whether its client has left.
  core::world::Abandonment stop(abandoned);
  std::size_t read = 0;
  std::vector<Record> records;
  for (const std::string& type : types) {
    if (!store.graph().contains(type)) continue;
    for (const core::world::EntityKey& key : store.keys(type)) {
      if (stop.at(++read)) return core::world::client_gone();
      std::optional<Record> record = store.get(type, key);
      if (!record) continue;
      const bool passes = std::ranges::all_of(selection.predicates, [&](const core::world::Predicate& predicate) {
        return core::world::matches(record->fields, predicate);
      });
      if (passes) records.push_back(*std::move(record));
    }
  }
  if (!selection.sort.empty()) core::world::sort_records(records, selection.sort);
  return core::world::paginate(std::move(records), selection.page);
}

void stand_in(Resolved& value, const std::string& type) {
  if (value.kind == Resolved::Kind::List) {
    for (Resolved& item : value.items) stand_in(item, type);
  } else if (value.concrete_type.empty() &&
             (value.kind == Resolved::Kind::Object || (value.kind == Resolved::Kind::Json && value.json.is_object()))) {
    value.concrete_type = type;
  }
}

bool keep_possible(Resolved& value, const std::vector<std::string>& possible) {
  if (value.kind == Resolved::Kind::List) {
    std::erase_if(value.items, [&](Resolved& item) { return !keep_possible(item, possible); });
    return true;
  }
  return value.concrete_type.empty() || std::ranges::find(possible, value.concrete_type) != possible.end();
}

void as_leaf(Resolved& value) {
  if (value.kind == Resolved::Kind::List) {
    for (Resolved& item : value.items) as_leaf(item);
  } else if (auto* parent = value.kind == Resolved::Kind::Object ? std::any_cast<Parent>(&value.object) : nullptr) {
    if (auto* json = std::get_if<Parent::Json>(&parent->form)) value = Resolved::of_json(std::move(json->value));
  }
}

Resolved parent_value(Parent parent, std::string concrete_type) {
  return Resolved::of_object(std::any(std::move(parent)), std::move(concrete_type));
}

Resolved entity_value(Record record, bool abstract) {
  std::string type = abstract ? record.entity : std::string();
  return parent_value({std::move(record)}, std::move(type));
}

Resolved records_in_lists(std::vector<Resolved> records, std::size_t lists) {
  Resolved value = Resolved::of_list(std::move(records));
  for (; lists > 1; --lists) {
    std::vector<Resolved> outer;
    outer.push_back(std::move(value));
    value = Resolved::of_list(std::move(outer));
  }
  return value;
}

Resolved json_field_value(json::Value value) {
  if (value.is_object()) return parent_value({Parent::Json{std::move(value)}});
  if (value.is_array()) {
    std::vector<Resolved> items;
    items.reserve(value.get_array().size());
    for (json::Value& item : value.get_array()) items.push_back(json_field_value(std::move(item)));
    return Resolved::of_list(std::move(items));
  }
  return Resolved::of_json(std::move(value));
}

std::optional<Resolved> field_of_json(const json::Value& value, std::string_view name) {
  return member_value(json::find(value, name));
}

std::optional<Resolved> made_up_value(const core::world::EntityStore& store, std::string_view type,
                                      const std::optional<std::string>& key, std::uint64_t naming, bool abstract) {
  const core::world::EntityType* entity = store.graph().find(type);
  if (!entity) return std::nullopt;
  Record record{.entity = std::string(type)};
  // The values follow the key a parent names, so that every parent naming it answers the same record; a derived key
  // counts back from the moment the world was built, so the values follow what derived it.
  if (key) record.key = core::world::entity_key_of(store.graph(), type, *key);
  const std::uint64_t ordinal = key ? text_hash(record.key.text()) : naming;
  const core::world::values::ValueContext context = store.scope_context(type, ordinal);
  if (!key) {
    record.key = core::world::derive_key(store.config().seed, *entity, core::world::key_scalars(*entity), naming,
                                         context.moment);
  }
  record.fields = core::world::values::generate_fields(entity->fields, "", context);
  core::world::write_key_fields(*entity, record.key, record.fields);
  std::string concrete = abstract ? record.entity : std::string();
  return parent_value({.form = std::move(record), .drawn = ordinal}, std::move(concrete));
}

json::Value generated_value(const core::world::ValueSpec& spec, std::string_view field_name, std::string_view scope,
                            const core::world::EntityStore& store, const gql::Arguments& arguments) {
  return core::world::values::generate(spec, field_name,
                                       store.scope_context(scope, args_ordinal(field_name, arguments)));
}

gql::FieldResolver entity_field(std::shared_ptr<core::world::World> world, EntityFieldData data) {
  return [world = std::move(world), data = std::move(data)](const gql::ResolveContext& context) -> Result<Resolved> {
    std::optional<Resolved> answer;
    if (const auto* parent = std::any_cast<Parent>(&context.parent)) {
      auto resolved = resolve_from(*world, *parent, data, context.arguments);
      if (!resolved) return std::unexpected(TarnwhiskError::msg(resolved.error()));
      answer = *std::move(resolved);
      if (answer && data.possible && !keep_possible(*answer, *data.possible)) answer.reset();
    } else if (const auto* json = std::any_cast<json::Value>(&context.parent)) {
      answer = field_of_json(*json, data.field);
    } else {
      return fail("Resolver reached a value it cannot read");
    }
    if (!answer) {
      if (!data.spec) return Resolved::null();
      const auto store = world->store();
      answer = stand_in_records(*store, data, std::any_cast<Parent>(&context.parent), context.arguments);
      if (!answer)
        answer = json_field_value(generated_value(*data.spec, data.field, "__declared", *store, context.arguments));
    }
    if (data.abstract && !data.fallback_type.empty()) stand_in(*answer, data.fallback_type);
    if (data.leaf && answer->kind != Resolved::Kind::Json) as_leaf(*answer);
    return *std::move(answer);
  };
}

}  // namespace tarnwhisk::schemas::bind::graphql
