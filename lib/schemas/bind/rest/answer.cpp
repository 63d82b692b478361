// The seven answers of a bound operation. Each reads the world through one store snapshot where it reads records,
// writes through the world's own operations, and turns every refusal into an answer.

#include <utility>

#include <fmt/format.h>

#include "core/world/clock.h"
#include "core/world/generate.h"
#include "core/world/query.h"
#include "core/world/values.h"
#include "core/world/viewer.h"
#include "core/world/world.h"
#include "json/reader.h"
#include "schemas/bind/rest/binding.h"
#include "schemas/bind/rest/protocol.h"
#include "schemas/bind/text_hash.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"

namespace tarnwhisk::schemas::bind::rest {
namespace {

namespace world = core::world;

constexpr std::uint64_t kDefaultLimit = 25;

// The value of the first name of `family` that the query holds.
const std::string* first_present(const types::RequestContext& request, const std::vector<std::string>& family) {
  for (const std::string& name : family) {
    if (const std::string* value = support::lookup(request.query, name)) return value;
  }
  return nullptr;
}

std::optional<std::uint64_t> count_of(const std::string* value) {
  if (!value) return std::nullopt;
  return support::parse_integer<std::uint64_t>(*value);
}

json::Value typed(const world::ScalarKind& kind, std::string_view text) {
  if (std::holds_alternative<world::ScalarKind::Integer>(kind.form)) {
    if (const auto number = support::parse_integer<std::int64_t>(text)) return *number;
  } else if (std::holds_alternative<world::ScalarKind::Number>(kind.form)) {
    if (const auto number = support::parse_float(text); number && std::isfinite(*number)) return *number;
  } else if (std::holds_alternative<world::ScalarKind::Boolean>(kind.form)) {
    if (text == "1" || text == "true") return true;
    if (text == "0" || text == "false") return false;
  }
  return json::Value(text);
}

struct Condition {
  std::string field;
  std::optional<std::string> op;
  json::Value value;
};

// The filters of a list request: one condition per field and operator, in query order.
std::vector<Condition> conditions_of(const types::RequestContext& request,
                                     const std::vector<std::pair<std::string, world::ScalarKind>>& filterable) {
  std::vector<Condition> conditions;
  for (const auto& [raw_name, raw_value] : request.query) {
    const std::string name = decoded(raw_name);
    std::string_view field = name;
    std::optional<std::string> op;
    if (const std::size_t bracket = name.find('['); bracket != std::string::npos) {
      field = std::string_view(name).substr(0, bracket);
      if (name.ends_with(']') && name.size() > bracket + 1) op = name.substr(bracket + 1, name.size() - bracket - 2);
    }
    const auto kind = std::ranges::find(filterable, field, &std::pair<std::string, world::ScalarKind>::first);
    if (kind == filterable.end()) continue;
    Condition condition{std::string(field), std::move(op), typed(kind->second, decoded(raw_value))};
    const auto same = std::ranges::find_if(
        conditions, [&](const Condition& other) { return other.field == condition.field && other.op == condition.op; });
    if (same != conditions.end()) {
      same->value = std::move(condition.value);
    } else {
      conditions.push_back(std::move(condition));
    }
  }
  return conditions;
}

// The selection of a list request. Conditions go through the world's query reading one at a time, so that several
// operators on one field all apply.
world::Selection selection_of(const std::vector<Condition>& conditions, std::vector<std::string> sort,
                              std::uint64_t skip, std::uint64_t limit) {
  world::EntityQuery query{.sort = std::move(sort), .skip = skip, .limit = limit};
  world::Selection selection = query.to_selection();
  for (const Condition& condition : conditions) {
    world::EntityQuery one;
    if (condition.op) {
      json::Object operation;
      operation[*condition.op] = condition.value;
      one.filter[condition.field] = std::move(operation);
    } else {
      one.filter[condition.field] = condition.value;
    }
    for (world::Predicate& predicate : one.to_selection().predicates) {
      selection.predicates.push_back(std::move(predicate));
    }
  }
  return selection;
}

}  // namespace

types::DynamicResponse BoundOperation::answer_plan(const types::RequestContext& request) const {
  return std::visit(
      [&]<typename Plan>(const Plan& form) -> types::DynamicResponse {
        if constexpr (std::is_same_v<Plan, RootPlan::Item>) {
          return answer_item(form, request);
        } else if constexpr (std::is_same_v<Plan, RootPlan::List>) {
          return answer_list(request);
        } else if constexpr (std::is_same_v<Plan, RootPlan::Create>) {
          return answer_create(form, request);
        } else if constexpr (std::is_same_v<Plan, RootPlan::Write>) {
          return answer_write(form, request);
        } else if constexpr (std::is_same_v<Plan, RootPlan::Delete>) {
          return answer_delete(form, request);
        } else if constexpr (std::is_same_v<Plan, RootPlan::Viewer>) {
          return answer_viewer(request);
        } else {
          return answer_declared(request);
        }
      },
      plan.form);
}

types::DynamicResponse BoundOperation::answer_list(const types::RequestContext& request) const {
  const std::uint64_t limit = count_of(first_present(request, pagination.limit)).value_or(kDefaultLimit);
  std::optional<std::uint64_t> skip = count_of(first_present(request, pagination.offset));
  if (!skip) {
    const std::uint64_t page = count_of(first_present(request, pagination.page)).value_or(0);
    skip = support::saturating_mul<std::uint64_t>(page == 0 ? 0 : page - 1, limit);
  }
  std::vector<std::string> sort;
  if (const std::string* value = first_present(request, pagination.sort)) {
    for (std::string_view piece : support::split(decoded(*value), ",")) sort.push_back(sort_key(support::trim(piece)));
  }
  const world::Selection selection = selection_of(conditions_of(request, filterable), std::move(sort), *skip, limit);

  const std::string& entity = plan.entity();
  const std::shared_ptr<const world::EntityStore> store = world->store();
  Result<world::PageResult> page = Failure(TarnwhiskError::msg(""));
  if (parent) {
    const std::string* captured = support::lookup(request.captures, parent->param);
    if (!captured) return failure(400, fmt::format("`{}` is missing from the path", parent->param));
    const world::EntityKey key =
        world::entity_key_of(store->graph(), parent->parent_type, types::decode_param(*captured));
    page = store->related(parent->parent_type, key, parent->relation, selection);
  } else {
    page = world::list(*store, entity, selection, &request.client_left);
  }
  if (!page) return failure(400, page.error().display());

  json::Array records;
  records.reserve(page->records.size());
  for (world::Record& record : page->records) records.emplace_back(std::move(record.fields));
  std::uint64_t total = page->total;
  if (replica_lag != 0) hold_back_the_lag(*store, entity, records, total);
  for (json::Value& record : records) record = expand_object(*store, entity, std::move(record), 0);

  if (envelope.empty()) return ok(status, records);
  json::Object body;
  for (const auto& [name, slot] : envelope) {
    switch (slot.role) {
      // The records go to the first items member; a second one is left the emptied array.
      case EnvelopeSlot::Role::Items: body[name] = std::exchange(records, json::Array()); break;
      case EnvelopeSlot::Role::Total: body[name] = total; break;
      case EnvelopeSlot::Role::Limit: body[name] = limit; break;
      case EnvelopeSlot::Role::Offset: body[name] = *skip; break;
      case EnvelopeSlot::Role::Other: body[name] = generated(*slot.spec, name, 0); break;
    }
  }
  return ok(status, body);
}

void BoundOperation::hold_back_the_lag(const world::EntityStore& store, std::string_view type, json::Array& records,
                                       std::uint64_t& total) const {
  const std::uint64_t clock = store.write_clock();
  const auto held = [&](const json::Value& record) {
    const json::Value* id = json::find(record, "id");
    const auto text = id ? json::as_string(*id) : std::nullopt;
    if (!text) return false;
    const auto position = store.created_position(type, world::entity_key_of(store.graph(), type, *text));
    return position && support::saturating_sub<std::uint64_t>(clock, *position) <= replica_lag;
  };
  json::Array kept;
  kept.reserve(records.size());
  for (json::Value& record : records) {
    if (!held(record)) kept.push_back(std::move(record));
  }
  total = support::saturating_sub<std::uint64_t>(total, records.size() - kept.size());
  records = std::move(kept);
}

types::DynamicResponse BoundOperation::answer_item(const RootPlan::Item& form,
                                                   const types::RequestContext& request) const {
  const std::shared_ptr<const world::EntityStore> store = world->store();
  const std::vector<std::string> candidates = plan.candidates();
  if (form.key_param.empty()) {
    for (const std::string& candidate : candidates) {
      const std::vector<world::EntityKey> keys = store->keys(candidate);
      if (keys.empty()) continue;
      if (auto record = store->get(candidate, keys.front())) {
        return ok(status, wrap_payload(expand_with(*store, candidate, *record, 0)));
      }
    }
    return not_found(form.entity, "");
  }
  if (!request.captures.contains(form.key_param)) {
    return failure(400, fmt::format("`{}` is missing from the path", form.key_param));
  }
  for (const std::string& candidate : candidates) {
    const auto key = addressed_key(store->graph(), candidate, form.key_param, request);
    if (!key) continue;
    if (auto record = store->get(candidate, *key)) {
      return ok(status, wrap_payload(expand_with(*store, candidate, *record, 0)));
    }
  }
  return not_found(form.entity, addressed_text(form.entity, form.key_param, request).value_or(""));
}

json::Value BoundOperation::input_values(const types::RequestContext& request) const {
  if (!request.body) return json::Object();
  auto parsed = json::parse(*request.body);
  if (!parsed) return json::Object();
  const std::optional<std::string>* wrapper = nullptr;
  if (const auto* create = std::get_if<RootPlan::Create>(&plan.form)) wrapper = &create->request_wrapper;
  if (const auto* write = std::get_if<RootPlan::Write>(&plan.form)) wrapper = &write->request_wrapper;
  if (wrapper && *wrapper) {
    if (const json::Value* inner = json::find(*parsed, **wrapper)) return *inner;
  }
  return *std::move(parsed);
}

types::DynamicResponse BoundOperation::answer_create(const RootPlan::Create& form,
                                                     const types::RequestContext& request) const {
  json::Value input = input_values(request);
  // A record created under its parent's path belongs to that parent unless the body names another.
  if (parent && input.is_object()) {
    const std::shared_ptr<const world::EntityStore> store = world->store();
    const world::EntityType* child = store->graph().find(form.entity);
    const world::FieldDef* back = child ? world::back_field(*child, parent->parent_type) : nullptr;
    const std::string* captured = support::lookup(request.captures, parent->param);
    if (back && captured) {
      const std::string_view link = world::link_field_of(*back);
      json::Object& body = input.as_object();
      const bool named = body.contains(link) || body.contains(back->name) ||
                         body.contains(fmt::format("{}Id", back->name)) ||
                         body.contains(fmt::format("{}_id", back->name));
      const world::EntityType* owner = store->graph().find(parent->parent_type);
      if (!named && owner) {
        body[link] = world::link_value_json(*back->spec.relation(), *owner, types::decode_param(*captured));
      }
    }
  }
  auto created = world->create(form.entity, std::move(input));
  if (!created) return failure(400, created.error().display());
  std::optional<std::string> location;
  if (const json::Value* id = json::find(*created, "id")) {
    if (const auto text = json::as_string(*id)) {
      location = fmt::format("{}/{}", support::trim_end(request.path, "/"), support::percent_encode(*text));
    }
  }
  types::DynamicResponse answer = ok(status, wrap_payload(expand(form.entity, *std::move(created))));
  if (location) answer.headers = types::ResponseHeaders{{"location", *std::move(location)}};
  return answer;
}

types::DynamicResponse BoundOperation::answer_write(const RootPlan::Write& form,
                                                    const types::RequestContext& request) const {
  const auto key_text = addressed_text(form.entity, form.key_param, request);
  if (!key_text) return failure(400, fmt::format("`{}` is missing from the path", form.key_param));
  json::Value input = input_values(request);
  const bool has_body = request.body && !support::trim(*request.body).empty();
  if (has_body && (!input.is_object() || !json::parse(*request.body))) {
    return failure(400, fmt::format("`{}` can only be updated from an object", form.entity));
  }
  const bool replace = method.standard() == types::Method::Standard::Put;
  auto changed = replace ? world->replace(form.entity, *key_text, std::move(input))
                         : world->update(form.entity, *key_text, std::move(input));
  if (!changed) {
    if (changed.error().kind() == ErrorKind::Conflict) return failure(409, changed.error().text());
    return not_found(form.entity, *key_text);
  }
  return ok(status, wrap_payload(expand(form.entity, *std::move(changed))));
}

types::DynamicResponse BoundOperation::answer_delete(const RootPlan::Delete& form,
                                                     const types::RequestContext& request) const {
  const auto key_text = addressed_text(form.entity, form.key_param, request);
  if (!key_text) return failure(400, fmt::format("`{}` is missing from the path", form.key_param));
  std::optional<json::Value> record = world->get(form.entity, *key_text);
  if (!record) return not_found(form.entity, *key_text);
  if (auto removed = world->remove(form.entity, *key_text); !removed) {
    return failure(409, removed.error().display());
  }
  if (status == 204) return types::DynamicResponse{.status = 204};
  return ok(status, wrap_payload(expand(form.entity, *std::move(record))));
}

types::DynamicResponse BoundOperation::answer_viewer(const types::RequestContext& request) const {
  const std::shared_ptr<const world::EntityStore> store = world->store();
  const std::vector<std::string> candidates = plan.candidates();
  const std::optional<std::string> viewer_type = world->viewer();
  if (!viewer_type || std::ranges::find(candidates, *viewer_type) == candidates.end()) {
    return answer_declared(request);
  }
  types::HeaderMap headers;
  for (const auto& [name, value] : request.headers) headers.add(name, value);
  const std::optional<world::viewer::Credential> credential = world::viewer::Credential::read(headers);
  if (!credential) {
    types::DynamicResponse refusal = failure(401, "no credential was presented");
    if (!refusal.headers) refusal.headers.emplace();
    refusal.headers->emplace("www-authenticate", R"(Bearer realm="tarnwhisk")");
    return refusal;
  }
  const auto key = world::viewer::Credential::bound_to(credential, *store, *viewer_type);
  std::optional<world::Record> record = key ? store->get(*viewer_type, *key) : std::nullopt;
  if (!record) return failure(404, "the credential names nobody");
  return ok(status, wrap_payload(expand_with(*store, *viewer_type, *record, 0)));
}

types::DynamicResponse BoundOperation::answer_declared(const types::RequestContext& request) const {
  coverage->declared_answers.fetch_add(1, std::memory_order_relaxed);
  return ok(status, declared_value(request));
}

json::Value BoundOperation::declared_value(const types::RequestContext& request) const {
  const std::uint64_t ordinal = text_hash(request.path);
  if (!declared_body) {
    // A viewer read with no viewer to read answers a record of the type it reads, as a viewer read places it.
    if (plan.entity().empty()) return json::Object();
    const std::vector<std::string> candidates = plan.candidates();
    return wrap_payload(declared_records({candidates.begin(), candidates.end()}, false, ordinal));
  }
  if (const world::Relation* relation = declared_body->relation()) {
    const bool listed = std::holds_alternative<world::ValueSpec::List>(declared_body->form);
    return declared_records(relation->candidates(), listed, ordinal);
  }
  // Generated values leave relations out: a client still finds every related record that the schema requires.
  json::Value value = generated(*declared_body, operation_id, ordinal);
  if (const auto* object = std::get_if<world::ValueSpec::Object>(&declared_body->innermost().form)) {
    fill_nested_relations(*world->store(), object->fields, value, ordinal, 0);
  }
  return value;
}

// A declared answer of an entity type is one of its records, the one the path picks, and a declared list of them the
// first records; a type without records answers its declared shape, made up.
json::Value BoundOperation::declared_records(const std::vector<std::string_view>& types, bool listed,
                                             std::uint64_t ordinal) const {
  const std::shared_ptr<const world::EntityStore> store = world->store();
  if (listed) {
    json::Array records;
    for (const std::string_view type : types) {
      for (const world::EntityKey& key : store->keys(type)) {
        if (records.size() == kDefaultLimit) return records;
        if (auto record = store->get(type, key)) records.push_back(expand_with(*store, type, *record, 0));
      }
    }
    return records;
  }
  if (auto record = picked_record(*store, types, ordinal, 0)) return *std::move(record);
  const world::EntityType* type = types.empty() ? nullptr : store->graph().find(types.front());
  if (!type) return json::Object();
  return expand_object(*store, type->name, world::values::generate_fields(type->fields, "", context_of(ordinal)), 0);
}

world::values::ValueContext BoundOperation::context_of(std::uint64_t ordinal) const {
  return world->store()->scope_context(operation_id, ordinal);
}

json::Value BoundOperation::generated(const world::ValueSpec& spec, std::string_view scope,
                                      std::uint64_t ordinal) const {
  return world::values::generate(spec, scope, context_of(ordinal));
}

std::vector<std::pair<std::string, world::ScalarKind>> filterable_fields(const world::EntityType& entity,
                                                                         const world::EntityGraph& graph) {
  std::vector<std::pair<std::string, world::ScalarKind>> fields;
  for (const world::FieldDef& field : entity.fields) {
    if (const auto* scalar = std::get_if<world::Scalar>(&field.spec.form)) {
      fields.emplace_back(field.name, scalar->kind);
    } else if (std::holds_alternative<world::ValueSpec::Enum>(field.spec.form)) {
      fields.emplace_back(field.name, world::ScalarKind{});
    } else if (const auto* boxed = std::get_if<core::world::Box<world::Relation>>(&field.spec.form)) {
      const world::Relation& relation = **boxed;
      // Only a field that holds the related record's key itself can be compared with one.
      const auto* key_field = std::get_if<world::Carrier::KeyField>(&relation.carrier.form);
      const bool holds_key = std::holds_alternative<world::Carrier::Inline>(relation.carrier.form) ||
                             std::holds_alternative<world::Carrier::Linked>(relation.carrier.form) ||
                             (key_field && key_field->field == field.name);
      if (!holds_key) continue;
      const world::EntityType* target = graph.find(relation.target);
      fields.emplace_back(field.name, (target ? key_kind_of(*target) : std::nullopt).value_or(world::ScalarKind{}));
    }
  }
  return fields;
}

std::optional<world::ScalarKind> key_kind_of(const world::EntityType& entity) {
  if (entity.key.size() != 1) return std::nullopt;
  const world::FieldDef* field = entity.field(entity.key.front().field);
  if (!field) return std::nullopt;
  const auto* scalar = std::get_if<world::Scalar>(&field->spec.form);
  if (!scalar) return std::nullopt;
  return scalar->kind;
}

std::vector<std::string> pagination_names(const std::optional<std::vector<std::string>>& given,
                                          const std::vector<std::string>& defaults) {
  return given && !given->empty() ? *given : defaults;
}

Pagination default_pagination() {
  return Pagination{
      .limit = pagination_names(std::nullopt, {"limit", "per_page", "page_size", "first", "count", "take"}),
      .offset = pagination_names(std::nullopt, {"offset", "skip", "start", "from"}),
      .page = pagination_names(std::nullopt, {"page", "page_number"}),
      .sort = pagination_names(std::nullopt, {"sort", "sort_by", "order_by", "orderBy"}),
  };
}

}  // namespace tarnwhisk::schemas::bind::rest
