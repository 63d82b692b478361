// The `world` namespace: synchronous reads and writes of the process-wide world, the one that served schemas and
// templates see. Each function converts its arguments, makes one call on the world and converts what comes back;
// a world failure is thrown with the world's text.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "addon/function.h"
#include "addon/record.h"
#include "core/world/world.h"

namespace tarnwhisk::addon {

// Sort keys as JavaScript gives them: one text, or an array of texts.
struct SortKeys {
  std::vector<std::string> keys;
};

template <>
struct Convert<SortKeys> {
  static JsResult<SortKeys> from_js(Napi::Value value) {
    if (value.IsString()) return SortKeys{{value.As<Napi::String>().Utf8Value()}};
    if (!value.IsArray()) return expected("a string or an array of strings", value, "InvalidArg");
    auto keys = Convert<std::vector<std::string>>::from_js(value);
    if (!keys) return JsFail(std::move(keys).error());
    return SortKeys{*std::move(keys)};
  }
};

struct WorldQuery {
  std::optional<json::Value> filter;
  std::optional<SortKeys> sort;
  std::optional<std::uint32_t> skip;
  std::optional<std::uint32_t> limit;
};

template <>
struct RecordFields<WorldQuery> {
  static constexpr std::string_view name = "WorldQuery";
  static constexpr auto fields = std::tuple(field("filter", &WorldQuery::filter), field("sort", &WorldQuery::sort),
                                            field("skip", &WorldQuery::skip), field("limit", &WorldQuery::limit));
};

struct WorldPage {
  std::vector<json::Value> records;
  std::uint32_t total = 0;
  bool has_next = false;
  bool has_previous = false;
};

template <>
struct RecordFields<WorldPage> {
  static constexpr std::string_view name = "WorldPage";
  static constexpr auto fields =
      std::tuple(field("records", &WorldPage::records), field("total", &WorldPage::total),
                 field("hasNext", &WorldPage::has_next), field("hasPrevious", &WorldPage::has_previous));
};

namespace {

using core::world::EntityQuery;
using core::world::World;

World& world() { return *core::world::global_world(); }

std::uint32_t capped(std::uint64_t count) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

Result<json::Object> object_or_empty(std::optional<json::Value> values) {
  if (!values || values->is_null()) return json::Object();
  if (auto* object = values->if_object()) return std::move(*object);
  return fail("values have to be an object");
}

Result<EntityQuery> query_of(std::optional<WorldQuery> query) {
  EntityQuery built;
  if (!query) return built;
  if (query->filter && !query->filter->is_null()) {
    auto* filter = query->filter->if_object();
    if (!filter) return fail("`filter` has to be an object of field to value");
    built.filter = std::move(*filter);
  }
  if (query->sort) built.sort = std::move(query->sort->keys);
  built.skip = query->skip.value_or(0);
  if (query->limit) built.limit = *query->limit;
  return built;
}

WorldPage page_of(core::world::EntityPage page) {
  return {.records = std::move(page.records),
          .total = capped(page.total),
          .has_next = page.has_next,
          .has_previous = page.has_previous};
}

std::optional<json::Value> get(const std::string& type, const std::string& id) { return world().get(type, id); }

Result<WorldPage> list(const std::string& type, std::optional<WorldQuery> query) {
  auto built = TRY(query_of(std::move(query)));
  return page_of(TRY(world().list(type, built)));
}

std::uint32_t count(const std::string& type) { return capped(world().count(type)); }

void reset() { world().reset(); }

std::vector<std::string> types() { return world().entities(); }

Result<json::Value> create(const std::string& type, std::optional<json::Value> values) {
  auto body = TRY(object_or_empty(std::move(values)));
  return world().create(type, std::move(body));
}

Result<json::Value> update(const std::string& type, const std::string& id, std::optional<json::Value> values) {
  auto body = TRY(object_or_empty(std::move(values)));
  return world().update(type, id, std::move(body));
}

Result<json::Value> replace(const std::string& type, const std::string& id, std::optional<json::Value> values) {
  auto body = TRY(object_or_empty(std::move(values)));
  return world().replace(type, id, std::move(body));
}

Result<WorldPage> related(const std::string& type, const std::string& id, const std::string& relation,
                          std::optional<WorldQuery> query) {
  auto built = TRY(query_of(std::move(query)));
  return page_of(TRY(world().related(type, id, relation, built)));
}

Result<void> remove(const std::string& type, const std::string& id) { return world().remove(type, id); }

std::uint32_t pending_writes() { return capped(world().pending_writes()); }

constexpr auto World_ = Namespace::World;

const Registration entries[] = {
    js_function<&get>(World_, "get"),
    js_function<&list>(World_, "list"),
    js_function<&count>(World_, "count"),
    js_function<&reset>(World_, "reset"),
    js_function<&types>(World_, "types"),
    js_function<&create>(World_, "create"),
    js_function<&update>(World_, "update"),
    js_function<&replace>(World_, "replace"),
    js_function<&related>(World_, "related"),
    js_function<&remove>(World_, "delete"),
    js_function<&pending_writes>(World_, "pendingWrites"),
};

}  // namespace
}  // namespace tarnwhisk::addon
