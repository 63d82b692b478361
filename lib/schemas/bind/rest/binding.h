// One REST operation of a served document, bound to the world: what it does with the world, which type it serves,
// how its declared answer is shaped, which query names it reads, the parent a nested list hangs under, and the
// switches of the serve mock.
//
// A bound operation is immutable once built and shared by every request of its mock. Two things change at request
// time: the store of answers kept for replay by idempotency key, and the count of declared answers. The replays of
// all operations of one binding, and the conditional and idempotent requests that read them, go through the
// binding's one `guard`, so that two overlapping requests cannot both create under one key or both pass one tag.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/world/generate.h"
#include "core/world/model.h"
#include "core/world/store.h"
#include "json/value.h"
#include "schemas/bind/root_plan.h"
#include "support/string_map.h"
#include "types/http.h"
#include "types/mock_definition.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::schemas::bind::rest {

// The role of one member of an answer that wraps a list or a record; `Other` members are generated from their schema.
struct EnvelopeSlot {
  enum class Role : std::uint8_t { Items, Total, Limit, Offset, Other };
  Role role = Role::Other;
  std::shared_ptr<const core::world::ValueSpec> spec;  // For `Other`.
};

// The query names of each paging family, in the order they are looked for.
struct Pagination {
  std::vector<std::string> limit;
  std::vector<std::string> offset;
  std::vector<std::string> page;
  std::vector<std::string> sort;
};

// A list nested under one record of another type, as /users/{userId}/posts.
struct ParentLink {
  std::string parent_type;
  std::string param;     // The path parameter that carries the parent's key.
  std::string relation;  // The parent's relation field whose records form the list.
};

// Which operations of one binding are answered from the world, and which from their declared schema alone.
struct Coverage {
  std::vector<std::string> served;
  std::vector<std::string> declared;
  std::atomic<std::uint64_t> declared_answers = 0;
};

// What the requests of one binding share.
struct BindingState {
  std::mutex guard;
};

struct Replay {
  std::uint16_t status = 0;
  types::SharedBytes body;
};

class BoundOperation {
 public:
  std::string operation_id;
  types::Method method = types::Method::get();
  std::string path;  // The path template as the document writes it.
  std::uint16_t status = 200;
  std::string content_type = "application/json";
  RootPlan plan;
  Pagination pagination;
  std::vector<std::pair<std::string, EnvelopeSlot>> envelope;
  std::vector<std::pair<std::string, core::world::ScalarKind>> filterable;
  std::optional<ParentLink> parent;
  std::shared_ptr<const core::world::ValueSpec> declared_body;
  std::optional<support::StringSet> declared_fields;
  // Members that the declared record requires and the entity's records may not hold, drawn per record as its own
  // fields are.
  std::vector<core::world::FieldDef> declared_extras;
  std::uint64_t replica_lag = 0;
  bool conditional = false;
  bool soft_delete = false;
  bool problem_json = false;
  bool idempotency = false;
  std::shared_ptr<core::world::World> world;
  std::shared_ptr<Coverage> coverage;
  std::shared_ptr<BindingState> binding;
  // Guarded by `binding->guard`.
  mutable support::StringMap<Replay> replays;

  // The answer of one request; every refusal is an answer too.
  types::DynamicResponse answer_plan(const types::RequestContext& request) const;

  // The request body as creates and writes use it: {} for no body or a body that is not JSON.
  json::Value input_values(const types::RequestContext& request) const;
  // The value of the declared answer for the request's path: records of a declared entity type, or of the type a
  // viewer read reads, else a value generated from the declared schema; {} without any.
  json::Value declared_value(const types::RequestContext& request) const;

  // Shaping: trims a record to the declared members, embeds its related records one level deep, and leaves link
  // stubs below that.
  json::Value expand(std::string_view type, json::Value record) const;
  // One record of the first of `types` that has any, the one `ordinal` picks, shaped at `depth`.
  std::optional<json::Value> picked_record(const core::world::EntityStore& store,
                                           const std::vector<std::string_view>& types, std::uint64_t ordinal,
                                           std::uint32_t depth) const;
  json::Value expand_with(const core::world::EntityStore& store, std::string_view type,
                          const core::world::Record& record, std::uint32_t depth) const;
  json::Value expand_object(const core::world::EntityStore& store, std::string_view type, json::Value value,
                            std::uint32_t depth) const;
  // The value under the plan's response wrapper, for creates, writes and deletes that declare one.
  json::Value wrap_payload(json::Value value) const;

  // The key the request path names for `type`; none when a part has no capture.
  std::optional<core::world::EntityKey> addressed_key(const core::world::EntityGraph& graph, std::string_view type,
                                                      std::string_view key_param,
                                                      const types::RequestContext& request) const;
  // The same, its parts joined with "/".
  std::optional<std::string> addressed_text(std::string_view type, std::string_view key_param,
                                            const types::RequestContext& request) const;

  // 410 for a record deleted under `soft_delete`, else 404.
  types::DynamicResponse not_found(std::string_view type, std::string_view key_text) const;
  types::DynamicResponse failure(std::uint16_t failure_status, std::string_view message) const;

 private:
  types::DynamicResponse answer_list(const types::RequestContext& request) const;
  types::DynamicResponse answer_item(const RootPlan::Item& plan, const types::RequestContext& request) const;
  types::DynamicResponse answer_create(const RootPlan::Create& plan, const types::RequestContext& request) const;
  types::DynamicResponse answer_write(const RootPlan::Write& plan, const types::RequestContext& request) const;
  types::DynamicResponse answer_delete(const RootPlan::Delete& plan, const types::RequestContext& request) const;
  types::DynamicResponse answer_viewer(const types::RequestContext& request) const;
  types::DynamicResponse answer_declared(const types::RequestContext& request) const;
  // Withholds from a list page the records created within `replica_lag` writes of now.
  void hold_back_the_lag(const core::world::EntityStore& store, std::string_view type, json::Array& records,
                         std::uint64_t& total) const;
  json::Value declared_records(const std::vector<std::string_view>& types, bool listed, std::uint64_t ordinal) const;
  // Fills the required relation members that no link fills, in `object` and the objects nested in it; of `object`'s
  // own members only those of `only`, when given.
  void fill_required_relations(const core::world::EntityStore& store, const std::vector<core::world::FieldDef>& fields,
                               json::Object& object, std::uint64_t place, std::uint32_t depth,
                               const support::StringSet* only = nullptr) const;
  // The same in an object, or in each object of an array, whose fields are `fields`.
  void fill_nested_relations(const core::world::EntityStore& store, const std::vector<core::world::FieldDef>& fields,
                             json::Value& value, std::uint64_t place, std::uint32_t depth) const;
  // Adds the declared extras that `record`, a record of `type`, does not hold, with their required relations.
  void draw_declared_extras(const core::world::EntityStore& store, std::string_view type, json::Object& record) const;
  // How values of this operation are made for the ordinal.
  core::world::values::ValueContext context_of(std::uint64_t ordinal) const;
  json::Value generated(const core::world::ValueSpec& spec, std::string_view scope, std::uint64_t ordinal) const;
};

using SharedOperation = std::shared_ptr<const BoundOperation>;

// The query filters a list may use: scalars and enums, and relations whose field holds the related key.
std::vector<std::pair<std::string, core::world::ScalarKind>> filterable_fields(const core::world::EntityType& entity,
                                                                               const core::world::EntityGraph& graph);
// The scalar kind of a one-part key, when its field is a scalar.
std::optional<core::world::ScalarKind> key_kind_of(const core::world::EntityType& entity);

// A name family: the given names, else the defaults.
std::vector<std::string> pagination_names(const std::optional<std::vector<std::string>>& given,
                                          const std::vector<std::string>& defaults);
Pagination default_pagination();

}  // namespace tarnwhisk::schemas::bind::rest
