// Shaping records into the representations that answers send, and the answers of refusal.

#include <utility>

#include <fmt/format.h>

#include "core/world/query.h"
#include "core/world/values.h"
#include "core/world/world.h"
#include "json/writer.h"
#include "schemas/bind/rest/binding.h"
#include "schemas/bind/rest/protocol.h"
#include "support/hash.h"
#include "support/text.h"

namespace tarnwhisk::schemas::bind::rest {
namespace {

namespace world = core::world;

// Replaces the member in its place, or appends it.
void set_member(json::Object& object, std::string_view name, json::Value value) { object[name] = std::move(value); }

// A string key is taken without quotes, any other value as its JSON text, so 42 gives 42.
// Serialising a string as well would make the quotes part of the key.
std::string own_key_text(const json::Value& value) {
  if (const auto text = json::as_string(value)) return std::string(*text);
  return json::to_string(value);
}

// {key member: key} of a record of `target` that a link names.
json::Value link_stub(const world::EntityGraph& graph, std::string_view target, std::string_view key_text) {
  const world::EntityType* type = graph.find(target);
  std::string member = "id";
  world::ScalarKind kind;
  if (type) {
    if (type->key.size() == 1) member = type->key.front().field;
    if (const auto key_kind = key_kind_of(*type)) kind = *key_kind;
  }
  json::Object stub;
  stub[member] = world::values::key_json(kind, key_text);
  return stub;
}

}  // namespace

// Starts at depth 0, the answer's own record. The shared pointer keeps one store alive for the
// whole recursion, so the record and what it embeds are read from the same one.
json::Value BoundOperation::expand(std::string_view type, json::Value record) const {
  const std::shared_ptr<const world::EntityStore> store = world->store();
  return expand_object(*store, type, std::move(record), 0);
}

// Takes the first type, in the given order, where `ordinal` picks a key whose record can be read.
// `depth` is that of the picked record, so a caller passes its own depth plus one.
std::optional<json::Value> BoundOperation::picked_record(const world::EntityStore& store,
                                                         const std::vector<std::string_view>& types,
                                                         std::uint64_t ordinal, std::uint32_t depth) const {
  for (const std::string_view type : types) {
    const std::optional<world::EntityKey> key = store.picked_live_key(type, ordinal);
    if (!key) continue;
    if (auto record = store.get(type, *key)) return expand_with(store, type, *record, depth);
  }
  return std::nullopt;
}

// A relation inside a nested object has no link of its own, and one that the world does not relate has none either:
// where the schema requires the member, it holds a record of its type, the one its place picks, so that a client
// finds every member it requires.
void BoundOperation::fill_required_relations(const world::EntityStore& store,
                                             const std::vector<world::FieldDef>& fields, json::Object& object,
                                             std::uint64_t place, std::uint32_t depth,
                                             const support::StringSet* only) const {
  for (const world::FieldDef& field : fields) {
    const world::Relation* relation = field.spec.relation();
    const auto* nested = std::get_if<world::ValueSpec::Object>(&field.spec.innermost().form);
    if ((relation && !field.required) || (!relation && !nested)) continue;
    if (only && !only->contains(std::string_view(field.name))) continue;
    // Each field mixes its name into the place it got from above, so the ordinal depends on just
    // the starting place and the path of names, and comes out the same for every answer.
    const std::uint64_t here = support::fnv1a64(field.name, place);
    json::Value* member = object.if_contains(field.name);
    if (relation) {
      if (member || std::holds_alternative<world::Carrier::Linked>(relation->carrier.form)) continue;
      if (relation->many) {
        object[field.name] = json::Array();
      } else if (auto record = picked_record(store, relation->candidates(), here, depth + 1)) {
        object[field.name] = *std::move(record);
      } else if (field.nullable) {
        object[field.name] = nullptr;
      }
      continue;
    }
    if (member) fill_nested_relations(store, nested->fields, *member, here, depth);
  }
}

void BoundOperation::fill_nested_relations(const world::EntityStore& store, const std::vector<world::FieldDef>& fields,
                                           json::Value& value, std::uint64_t place, std::uint32_t depth) const {
  if (json::Object* object = value.if_object()) fill_required_relations(store, fields, *object, place, depth);
  if (json::Array* items = value.if_array()) {
    // All items get the same place, so a relation missing from several of them is filled from the
    // same ordinal in each.
    for (json::Value& item : *items) {
      if (json::Object* object = item.if_object()) fill_required_relations(store, fields, *object, place, depth);
    }
  }
}

json::Value BoundOperation::expand_with(const world::EntityStore& store, std::string_view type,
                                        const world::Record& record, std::uint32_t depth) const {
  return expand_object(store, type, json::Value(record.fields), depth);
}

// Works on the value in place and in a fixed order: declared extras, the cut to declared fields,
// the entity's relations, then required relations still missing. `depth` counts the embedding
// steps from the answer's record at 0; it decides what a relation turns into and ends the
// recursion.
json::Value BoundOperation::expand_object(const world::EntityStore& store, std::string_view type, json::Value value,
                                          std::uint32_t depth) const {
  json::Object* record = value.if_object();
  if (!record) return value;
  // Goes before the cut below, which may drop the key members that `draw_declared_extras` reads to
  // find the record's key.
  if (depth == 0 && !declared_extras.empty()) draw_declared_extras(store, type, *record);
  if (depth == 0 && declared_fields) {
    json::Object kept;
    for (const auto& member : *record) {
      if (declared_fields->contains(std::string_view(member.key()))) kept.emplace(member.key(), member.value());
    }
    *record = std::move(kept);
  }
  const world::EntityGraph& graph = store.graph();
  const world::EntityType* entity = graph.find(type);
  // Relations are looked up by a one-part key, so a type with a composite key, or one outside the
  // graph, goes out with the members it has by now.
  if (!entity || entity->key.size() != 1) return value;
  const json::Value* own = record->if_contains(entity->key.front().field);
  if (!own) return value;
  // Copies the key text now, because the loop below changes the object that `own` points into.
  const world::EntityKey key{{own_key_text(*own)}};

  for (const world::FieldDef& field : entity->fields) {
    const world::Relation* relation = field.spec.relation();
    if (!relation) continue;
    const auto& carrier = relation->carrier.form;
    if (std::holds_alternative<world::Carrier::Linked>(carrier)) {
      record->erase(field.name);
      continue;
    }
    const auto* key_field = std::get_if<world::Carrier::KeyField>(&carrier);
    // Here the member itself is the key, so it stays a plain value; embedding would overwrite it.
    if (key_field && key_field->field == field.name) continue;
    // A record embeds its related records, and those their one related record each: a declared answer holds whole
    // objects there. Below that, and for the many of an embedded record, only keys.
    if (depth == 0 || (depth == 1 && !relation->many)) {
      // Up to three records are embedded for a to-many relation, one otherwise. Take a post at
      // depth 0: its author is embedded at depth 1 and the author's team at depth 2, while the
      // author's own to-many posts become an empty list.
      world::Selection selection{.page = {world::Page::Offset{.offset = 0, .limit = relation->many ? 3U : 1U}}};
      auto page = store.related(type, key, field.name, selection);
      if (!page) continue;
      json::Array embedded;
      for (const world::Record& related : page->records) {
        embedded.push_back(expand_with(store, related.entity, related, depth + 1));
      }
      if (relation->many) {
        set_member(*record, field.name, std::move(embedded));
      } else if (!embedded.empty()) {
        set_member(*record, field.name, std::move(embedded.front()));
      } else if (field.nullable) {
        set_member(*record, field.name, nullptr);
      } else {
        // The schema does not let the member be null: it stays out, or holds a record when it is required.
        record->erase(field.name);
      }
      continue;
    }
    if (relation->many) {
      set_member(*record, field.name, json::Array());
      continue;
    }
    // The key sits either in a field of its own or in the relation's member: with author_id = 7 in
    // the record, author becomes a stub naming key 7. Without a readable key the member is left
    // alone.
    const std::string_view source = key_field ? std::string_view(key_field->field) : std::string_view(field.name);
    const json::Value* link = record->if_contains(source);
    const std::optional<std::string> key_text = link ? world::values::key_text(*link) : std::nullopt;
    if (key_text) set_member(*record, field.name, link_stub(graph, relation->target, *key_text));
  }
  // Filling embeds records one level deeper, so a record at depth 2 must add nothing more; without
  // this limit two types that require each other would nest without end.
  if (depth <= 1) {
    // At depth 0 the fill keeps to the declared fields, or it would bring back required relations
    // that the cut removed.
    const support::StringSet* only = depth == 0 && declared_fields ? &*declared_fields : nullptr;
    fill_required_relations(store, entity->fields, *record, support::fnv1a64(key.parts.front()), depth, only);
  }
  return value;
}

// Adds the declared members that the record lacks, with values the store draws for its key. Unlike
// the relations in `expand_object` this works for composite keys, but every key member must be
// present, else the record stays as it is.
void BoundOperation::draw_declared_extras(const world::EntityStore& store, std::string_view type,
                                          json::Object& record) const {
  const world::EntityType* entity = store.graph().find(type);
  if (!entity) return;
  world::EntityKey key;
  for (const world::KeyPart& part : entity->key) {
    const json::Value* member = record.if_contains(part.field);
    if (!member) return;
    key.parts.push_back(own_key_text(*member));
  }
  support::StringSet absent;
  for (const world::FieldDef& field : declared_extras) {
    if (!record.contains(field.name)) absent.insert(field.name);
  }
  if (absent.empty()) return;
  // The draw covers all the extras, not just the absent ones; the check below keeps the record's
  // own values from being overwritten.
  auto drawn = store.drawn_fields(*entity, key, declared_extras);
  if (!drawn) return;
  for (auto& member : *drawn) {
    if (absent.contains(std::string_view(member.key()))) record[member.key()] = std::move(member.value());
  }
  // `absent` still names the members just drawn, but those are present by now and are kept, so a
  // relation is picked just where the draw gave none.
  fill_required_relations(store, declared_extras, record, support::fnv1a64(key.text()), 0, &absent);
}

json::Value BoundOperation::wrap_payload(json::Value value) const {
  // A list places its records through the envelope instead.
  if (std::holds_alternative<RootPlan::List>(plan.form)) return value;
  const std::optional<std::string>& wrapper = plan.response_wrapper();
  if (!wrapper) return value;
  json::Object wrapped;
  // The other members that the answer declares around the record are made up, in their declared order, so that a
  // client finds them all.
  for (const auto& [name, slot] : envelope) {
    // The null holds the wrapper's place, so that setting it below keeps the declared order: with
    // ok, user and note declared and user as the wrapper, the record lands between the other two.
    wrapped[name] = slot.role == EnvelopeSlot::Role::Other ? generated(*slot.spec, name, 0) : json::Value(nullptr);
  }
  wrapped[*wrapper] = std::move(value);
  return wrapped;
}

// A composite key needs every one of its parts captured, else there is no key at all. Types with a
// one-part key, and types the graph does not know, use `key_param` alone.
std::optional<world::EntityKey> BoundOperation::addressed_key(const world::EntityGraph& graph, std::string_view type,
                                                              std::string_view key_param,
                                                              const types::RequestContext& request) const {
  const auto capture = [&](std::string_view name) -> std::optional<std::string> {
    const std::string* text = support::lookup(request.captures, name);
    if (!text) return std::nullopt;
    return types::decode_param(*text);
  };
  const world::EntityType* entity = graph.find(type);
  if (entity && entity->key.size() > 1) {
    world::EntityKey key;
    for (const world::KeyPart& part : entity->key) {
      std::optional<std::string> text;
      if (const auto* param = std::get_if<world::KeySource::Param>(&part.source.form)) {
        text = capture(param->name);
        // The path may name this part differently, so the plan's key parameter stands in: for a
        // key of org and repo, with captures org=acme and id=api and `key_param` "id", the parts
        // are acme and api.
        if (!text) text = capture(key_param);
      } else {
        text = capture(std::get<world::KeySource::Field>(part.source.form).name);
      }
      if (!text) return std::nullopt;
      key.parts.push_back(*std::move(text));
    }
    return key;
  }
  auto text = capture(key_param);
  if (!text) return std::nullopt;
  return world::EntityKey{{*std::move(text)}};
}

// Gives the whole key as one text, the form that `not_found` takes and turns back into a key.
std::optional<std::string> BoundOperation::addressed_text(std::string_view type, std::string_view key_param,
                                                          const types::RequestContext& request) const {
  const std::shared_ptr<const world::EntityStore> store = world->store();
  auto key = addressed_key(store->graph(), type, key_param, request);
  if (!key) return std::nullopt;
  return key->text();
}

types::DynamicResponse BoundOperation::not_found(std::string_view type, std::string_view key_text) const {
  // Without soft deletion a removed record is not told apart from one that never was, and both
  // give 404. An empty key text skips the lookup as well.
  if (!key_text.empty() && soft_delete) {
    const std::shared_ptr<const world::EntityStore> store = world->store();
    if (store->is_tombstoned(type, world::entity_key_of(store->graph(), type, key_text))) {
      return failure(410, fmt::format("{} `{}` was removed", type, key_text));
    }
  }
  return failure(404, fmt::format("no {} with key `{}`", type, key_text));
}

types::DynamicResponse BoundOperation::failure(std::uint16_t failure_status, std::string_view message) const {
  // The qualifier is needed: inside the class the plain name finds this method, which hides the
  // free function.
  return rest::failure(problem_json, failure_status, message);
}

}  // namespace tarnwhisk::schemas::bind::rest
