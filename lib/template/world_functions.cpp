/*
 * Lets templates query and change the records of the world. Each function reads its arguments,
 * converts template values to JSON, makes one call on the world and converts the answer back.
 * `query_from` and `values_from` hold the shared argument rules, and `failed` words the errors.
 * `ClientScope` sets a thread-local pointer that `entity_list` passes on, so a long listing can
 * learn that its client has gone.
 */
#include "template/world_functions.h"

#include <string>
#include <utility>
#include <vector>

#include "core/world/world.h"
#include "json/writer.h"
#include "support/text.h"

namespace tarnwhisk::templates {
namespace {

using core::world::EntityPage;
using core::world::EntityQuery;
using jinja::Arguments;
using jinja::Outcome;
using jinja::Value;

// The world is looked up at each call instead of being captured at registration, as the store and
// the machines are.
core::world::World& world() { return *core::world::global_world(); }

// The check of the innermost `ClientScope` on this thread, or null.
thread_local const std::function<bool()>* answering_for = nullptr;

// A world failure, worded by the world and prefixed with the function's name.
std::unexpected<jinja::Error> failed(std::string_view function, const TarnwhiskError& error) {
  return jinja::plain_error("{}: {}", function, error.display());
}

// Three outcomes: absent gives an empty optional, a valid number gives itself, and another value
// fails the call.
Outcome<std::optional<std::uint64_t>> unsigned_or_none(const Arguments& arguments, std::string_view name) {
  const Value* given = arguments.find(name);
  if (!given) return std::nullopt;
  return TRY(jinja::expect_u64(*given));
}

Outcome<EntityQuery> query_from(const Arguments& arguments) {
  EntityQuery query;
  if (const Value* filter = arguments.find("filter")) {
    // The conversion makes a JSON copy owned by this block, so its object can be moved into the
    // query without touching the template's value.
    json::Value given = jinja::to_json(*filter);
    auto* object = given.if_object();
    if (!object) {
      return jinja::plain_error("`filter` has to be an object of field to value, got {}", json::to_string(given));
    }
    query.filter = std::move(*object);
  }
  if (const Value* sort = arguments.find("sort")) {
    for (std::string_view item : support::split(TRY(jinja::expect_string(*sort)), ",")) {
      // Blanks are trimmed and empty items skipped: "name, , age" sorts by "name" and then "age",
      // and an empty text sorts by nothing.
      item = support::trim(item);
      if (!item.empty()) query.sort.emplace_back(item);
    }
  }
  // An absent `skip` means 0, but an absent `limit` stays empty, so the world can tell "no limit
  // given" from a limit of 0.
  query.skip = TRY(unsigned_or_none(arguments, "skip")).value_or(0);
  query.limit = TRY(unsigned_or_none(arguments, "limit"));
  return query;
}

// Without `values` the result is an empty object, so a create or update may be called with no
// fields. A value that is given has to be an object.
Outcome<json::Object> values_from(const Arguments& arguments) {
  const Value* values = arguments.find("values");
  if (!values) return json::Object();
  json::Value given = jinja::to_json(*values);
  auto* object = given.if_object();
  if (!object) return jinja::plain_error("`values` has to be an object, got {}", json::to_string(given));
  // `object` points into the local `given`, so the members are moved out before it goes.
  return std::move(*object);
}

// The member names are what templates read, `hasNext` and `hasPrevious` included; renaming one
// breaks them.
json::Value page_json(const EntityPage& page) {
  json::Object object;
  object["records"] = json::Array(page.records.begin(), page.records.end());
  object["total"] = page.total;
  object["hasNext"] = page.has_next;
  object["hasPrevious"] = page.has_previous;
  return object;
}

Outcome<Value> entity_types(const Arguments&) {
  json::Array names;
  for (const std::string& name : world().entities()) names.emplace_back(name);
  return jinja::from_json(names);
}

Outcome<Value> entity_count(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  // The cast turns the count into the signed integer type of the template language.
  return Value(static_cast<jinja::Integer>(world().count(type)));
}

Outcome<Value> entity_get(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  const std::string_view key = TRY(arguments.string("key"));
  const auto record = world().get(type, key);
  // A missing record is the empty value, not an error, so a template can test for it.
  return record ? jinja::from_json(*record) : Value();
}

Outcome<Value> entity_list(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  const EntityQuery query = TRY(query_from(arguments));
  // `answering_for` is null when no `ClientScope` is alive on this thread, as in a render that
  // answers no request.
  const auto page = world().list(type, query, answering_for);
  if (!page) return failed("entity_list", page.error());
  return jinja::from_json(page_json(*page));
}

Outcome<Value> entity_related(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  const std::string_view key = TRY(arguments.string("key"));
  const std::string_view field = TRY(arguments.string("field"));
  const EntityQuery query = TRY(query_from(arguments));
  const auto page = world().related(type, key, field, query);
  if (!page) return failed("entity_related", page.error());
  return jinja::from_json(page_json(*page));
}

Outcome<Value> entity_create(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  json::Object values = TRY(values_from(arguments));
  const auto record = world().create(type, std::move(values));
  if (!record) return failed("entity_create", record.error());
  return jinja::from_json(*record);
}

Outcome<Value> entity_update(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  const std::string_view key = TRY(arguments.string("key"));
  json::Object values = TRY(values_from(arguments));
  const auto record = world().update(type, key, std::move(values));
  if (!record) return failed("entity_update", record.error());
  return jinja::from_json(*record);
}

Outcome<Value> entity_delete(const Arguments& arguments) {
  const std::string_view type = TRY(arguments.string("type"));
  const std::string_view key = TRY(arguments.string("key"));
  // Success has no record to return, so the template gets an empty text.
  if (auto removed = world().remove(type, key); !removed) return failed("entity_delete", removed.error());
  return Value("");
}

}  // namespace

// Stores the address of `client_left`, not a copy: the callable must outlive the scope, so a
// temporary must not be passed. The pointer it replaces is kept for the destructor.
ClientScope::ClientScope(const std::function<bool()>& client_left)
    : outer_(std::exchange(answering_for, &client_left)) {}

// Puts the outer check back. Scopes therefore have to end on the thread that made them and in
// reverse order, as local variables do.
ClientScope::~ClientScope() { answering_for = outer_; }

void add_world_functions(jinja::Environment& environment) {
  environment.add_function("entity_types", entity_types);
  environment.add_function("entity_count", entity_count);
  environment.add_function("entity_get", entity_get);
  environment.add_function("entity_list", entity_list);
  environment.add_function("entity_related", entity_related);
  environment.add_function("entity_create", entity_create);
  environment.add_function("entity_update", entity_update);
  environment.add_function("entity_delete", entity_delete);
}

}  // namespace tarnwhisk::templates
