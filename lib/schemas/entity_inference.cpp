/*
 * Infers a graph of entity types, with their keys and relations, from the operations of an API. A
 * GET whose success response leads to a component schema is a sighting of that schema; the paths
 * of its sightings decide its key, and a schema without a usable key becomes no entity. Types are
 * built from the schemas that remain, and relations come from the schemas themselves, field names
 * such as "authorId", nested paths and response links. The passes share the members of `Inference`
 * and run in a fixed order, since later ones read what earlier ones filled in.
 */
#include "schemas/entity_inference.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include <fmt/format.h>

#include "profile/consolidation_profile.h"
#include "schemas/naming.h"
#include "schemas/value_spec.h"
#include "support/ascii.h"
#include "support/match.h"
#include "support/stable_sort.h"

namespace tarnwhisk::schemas {

namespace {

using core::world::Box;
using core::world::Carrier;
using core::world::EntityType;
using core::world::FieldDef;
using core::world::KeySource;
using core::world::Relation;
using core::world::ValueSpec;
using Names = support::SortedSet;

// The fields of all entity types together, at most; a real API of thousands of operations has a few thousand.
constexpr std::size_t kMaxInferredFields = 1000000;

// A path that ends in a parameter and answers one record. `operation` points into the table, which
// has to outlive the inference.
struct ItemPath {
  const Operation* operation;
  std::string param;
  std::optional<std::string> collection_word;
};

// Where one schema was sighted. An entry is made together with its first path, so at least one of
// the three lists is non-empty; `key_without_item_path` relies on that when it takes `front()`.
struct Sighting {
  std::vector<ItemPath> item_paths;
  std::vector<std::string> collection_paths;
  std::vector<std::string> single_paths;
};

// `key` is never empty: fields that hold parent parameters come first, the record's own key field
// last. `note` says which paths led to the choice.
struct KeyChoice {
  std::string note;
  core::world::CompositeKey key;
};

// The segments as one text that two paths share exactly when their segments are alike, variant and text.
std::string segments_key(std::span<const Segment> segments) {
  // "/users/{id}" gives "l5:usersp2:id". The lengths mark where each text ends, so a name that
  // itself holds ':' or digits cannot run into the next segment.
  std::string key;
  for (const Segment& segment : segments) {
    support::match(
        segment.form,
        [&key](const Segment::Param& param) { key += fmt::format("p{}:{}", param.name.size(), param.name); },
        [&key](const Segment::Literal& literal) { key += fmt::format("l{}:{}", literal.text.size(), literal.text); });
  }
  return key;
}

std::optional<std::string> collection_word(const std::vector<Segment>& segments) {
  // The last segment, the parameter itself, is skipped, so `segments` must not be empty.
  // "/orgs/{org}/repos/{repo}" gives "repos"; parameters on the way are passed over.
  for (auto it = segments.rbegin() + 1; it != segments.rend(); ++it) {
    if (const std::string* literal = it->literal()) return *literal;
  }
  return std::nullopt;
}

// The relation inside `spec`, under any number of lists, or null when the innermost form is
// something else. The pointer is good until the spec is replaced.
Relation* mutable_relation(ValueSpec& spec) {
  ValueSpec* inner = &spec;
  while (auto* list = std::get_if<ValueSpec::List>(&inner->form)) inner = &*list->element;
  auto* boxed = std::get_if<Box<Relation>>(&inner->form);
  return boxed ? &**boxed : nullptr;
}

// `many` is just recorded here; a caller that links many records also wraps the relation in a
// list, as `nest_subresources` does. The callers' confidence is 0.6 for a field name, 0.9 for a
// nested path and 1.0 for a declared link.
Relation make_relation(std::string target, std::vector<std::string> candidates, std::string evidence, std::uint8_t kind,
                       Carrier carrier, float confidence, bool many) {
  Relation relation;
  relation.members = std::move(candidates);
  relation.evidence = std::move(evidence);
  relation.evidence_kind = kind;
  relation.target = std::move(target);
  relation.carrier = std::move(carrier);
  relation.confidence = confidence;
  relation.many = many;
  return relation;
}

// The carrier of a link kept in `field`; a field declared as text keeps it as text.
Carrier key_field_carrier(const FieldDef& field) {
  const auto* scalar = std::get_if<core::world::Scalar>(&field.spec.form);
  const bool text = scalar && std::holds_alternative<core::world::ScalarKind::String>(scalar->kind.form);
  return {Carrier::KeyField{.field = field.name, .text = text}};
}

const Property* find_property(const SchemaNode& schema, auto&& accepts) {
  const auto found = std::ranges::find_if(schema.properties, accepts);
  return found == schema.properties.end() ? nullptr : &*found;
}

// References are not followed, so a field that refers to a named array schema does not count.
bool is_inline_array(const SchemaRef& schema) {
  const auto* inline_node = std::get_if<SchemaRef::Inline>(&schema.form);
  return inline_node && inline_node->node && inline_node->node->kind == SchemaKind::Array;
}

// The candidate names a parameter such as "userId" or "user_id" may go by in the schema, best first.
std::vector<std::string> key_candidates(const ItemPath& item) {
  // For "userId" under "users" there is no separator; the word "user" leaves "Id", and the fixed
  // "id" follows. "user_id" gives "id", "id", "_id" and "id": repeats do no harm, as the caller
  // stops at the first candidate that names a field, ignoring case.
  std::vector<std::string> candidates;
  const std::string& param = item.param;
  if (const std::size_t at = param.find_last_of("_-"); at != std::string::npos) {
    candidates.push_back(param.substr(at + 1));
  }
  if (item.collection_word) {
    const std::string word = singular_of(*item.collection_word);
    const std::string with_underscore = word + "_";
    if (support::starts_with_ignore_case(param, with_underscore) && param.size() > with_underscore.size()) {
      candidates.push_back(param.substr(with_underscore.size()));
    }
    if (support::starts_with_ignore_case(param, word) && param.size() > word.size()) {
      candidates.push_back(param.substr(word.size()));
    }
  }
  candidates.emplace_back("id");
  return candidates;
}

// Serves one run, since `run` moves the result out. It refers to the table and its schemas without
// copying them.
class Inference {
 public:
  explicit Inference(const OperationTable& table) : table_(table), book_(table.schemas) {}

  InferredGraph run() {
    collect_sightings();
    choose_keys();
    // `names_` is final from here on. The flat names are made from it now because
    // `name_foreign_keys` reads them during `build_types`.
    flat_names_.emplace(names_);
    build_types();
    // Both remaining passes look types up in the finished graph. Declared links go last, so that
    // they override a relation guessed from a field name.
    nest_subresources();
    follow_links();
    support::stable_sort(result_.skipped, [](const Skipped& a, const Skipped& b) { return a.name < b.name; });
    return std::move(result_);
  }

 private:
  std::optional<Target> target(const Operation& operation, const NamePredicate& is_entity) const {
    const ResponseSpec* success = success_response(operation);
    if (!success || !success->schema) return std::nullopt;
    return target_of(book_, *success->schema, is_entity);
  }

  // Useful once `choose_keys` has run; before that `names_` is empty and no name is accepted.
  std::optional<Target> entity_target(const Operation& operation) const {
    return target(operation, [this](std::string_view name) { return names_.contains(name); });
  }

  void collect_sightings() {
    // No entity is known yet, so any component schema is accepted; `choose_keys` then leaves out
    // those without a key.
    const NamePredicate is_component = [this](std::string_view name) { return book_.nodes.contains(name); };
    for (const Operation& operation : table_.operations) {
      if (operation.method.standard() != types::Method::Standard::Get) continue;
      auto found = target(operation, is_component);
      if (!found) continue;
      Sighting& sighting = sightings_[found->name];
      const std::string* param = operation.segments.empty() ? nullptr : operation.segments.back().param();
      // A list counts as a collection even when its path ends in a parameter.
      if (found->many) {
        sighting.collection_paths.push_back(operation.path);
      } else if (param) {
        sighting.item_paths.push_back({&operation, *param, collection_word(operation.segments)});
      } else {
        sighting.single_paths.push_back(operation.path);
      }
    }
  }

  // `names_` and `keys_` gain a name together, so `keys_.at` cannot fail later for a name taken
  // from `names_`.
  void choose_keys() {
    for (const auto& [name, sighting] : sightings_) {
      const std::shared_ptr<const SchemaNode> schema = book_.effective(SchemaRef{SchemaRef::Named{name}});
      if (!schema) continue;
      auto choice = sighting.item_paths.empty() ? key_without_item_path(*schema, sighting)
                                                : key_from_item_path(name, *schema, sighting);
      if (!choice) continue;
      names_.insert(name);
      keys_.emplace(name, std::move(*choice));
    }
  }

  std::optional<KeyChoice> key_from_item_path(const std::string& name, const SchemaNode& schema,
                                              const Sighting& sighting) {
    // The first item path in the table decides; later ones are not consulted. A field named
    // exactly like the parameter wins over the looser candidates.
    const ItemPath& item = sighting.item_paths.front();
    const Property* key_field = find_property(schema, [&](const Property& p) { return p.name == item.param; });
    if (!key_field) {
      for (const std::string& candidate : key_candidates(item)) {
        key_field = find_property(schema, [&](const Property& p) {
          return p.name.size() == candidate.size() && support::equals_ignore_case(p.name, candidate);
        });
        if (key_field) break;
      }
    }
    if (!key_field) {
      // The one place that reports a skipped schema; one with neither an item path nor an id field
      // is passed over silently.
      result_.skipped.push_back({name, fmt::format("{} addresses one by `{}`, but the schema has no field holding it",
                                                   item.operation->path, item.param)});
      return std::nullopt;
    }
    KeyChoice choice;
    // Parameters before the record's own become leading key parts when the schema has a field to
    // hold them: "/orgs/{org}/repos/{name}" with text fields `org` and `name` is keyed by both, in
    // that order. A parent without such a field is left out of the key.
    for (const Segment& segment : item.operation->segments) {
      const std::string* param = segment.param();
      if (!param) continue;
      if (*param == item.param) break;
      const Property* holder =
          find_property(schema, [&](const Property& p) { return support::equals_ignore_case(p.name, *param); });
      if (holder && holds_key(holder->schema)) {
        choice.key.push_back({KeySource{KeySource::Param{*param}}, holder->name});
      }
    }
    choice.key.push_back({KeySource{KeySource::Param{item.param}}, key_field->name});
    choice.note = sighting.collection_paths.empty()
                      ? item.operation->path
                      : fmt::format("{} and {}", sighting.collection_paths.front(), item.operation->path);
    return choice;
  }

  // Whether a field can hold a parent's key: an object or a list, such as an embedded owner, cannot, nor can one of
  // a few named values, such as a kind of package, whose records the world could not key apart by it. A choice can
  // when each of its schemas can, as a text that may be null.
  bool holds_key(const SchemaRef& schema, bool in_choice = false) const {
    const std::shared_ptr<const SchemaNode> node = book_.effective(schema);
    if (!node) return true;
    if (node->kind == SchemaKind::Object || node->kind == SchemaKind::Array || !node->properties.empty() ||
        !node->enum_values.empty()) {
      return false;
    }
    if (node->alternatives.empty()) return true;
    // A choice of text or null passes, one of text or object does not. A choice inside a choice is
    // refused, which also ends the recursion after one level.
    return !in_choice && std::ranges::all_of(node->alternatives, [&](const SchemaRef& alternative) {
      return holds_key(alternative, true);
    });
  }

  // The key comes from the record's own field, since no item path carries it in a parameter. A
  // field named exactly "id" wins over "ID" or "Id", wherever they are declared.
  static std::optional<KeyChoice> key_without_item_path(const SchemaNode& schema, const Sighting& sighting) {
    const Property* key_field =
        find_property(schema, [](const Property& p) { return p.name == "id" && !is_inline_array(p.schema); });
    if (!key_field) {
      key_field = find_property(schema, [](const Property& p) {
        return p.name.size() == 2 && support::equals_ignore_case(p.name, "id") && !is_inline_array(p.schema);
      });
    }
    if (!key_field) return std::nullopt;
    const std::string& path =
        sighting.collection_paths.empty() ? sighting.single_paths.front() : sighting.collection_paths.front();
    KeyChoice choice;
    choice.key.push_back({KeySource{KeySource::Field{key_field->name}}, key_field->name});
    choice.note = fmt::format("{} (no item path)", path);
    return choice;
  }

  void build_types() {
    const profile::DefaultProfile profile;
    // One budget for all types: the context carries a pointer to it, so it must be made once,
    // outside the loop.
    std::size_t budget = kMaxInferredFields;
    const openapi::SpecContext context{book_, names_, profile, &budget};
    for (const std::string& name : names_) {
      const std::shared_ptr<const SchemaNode> schema = book_.effective(SchemaRef{SchemaRef::Named{name}});
      if (!schema) continue;
      const KeyChoice& choice = keys_.at(name);
      EntityType type;
      std::vector<std::string> path;
      type.fields = openapi::object_fields(schema->properties, context, name, path);
      type.key_origin = choice.note;
      type.key_origin_kind = kOperationPathsOrigin;
      type.name = name;
      type.source_name = name;
      type.key = choice.key;
      // Needs `fields` and `key` in place, and changes the type before it moves into the graph.
      name_foreign_keys(type);
      result_.graph.insert(std::move(type));
    }
  }

  // Fields such as "authorId" become relations to the type they name, unless another field already refers to it,
  // which then keeps its link in them.
  void name_foreign_keys(EntityType& type) const {
    // The first suffix that leaves a usable stem wins: "author_id" and "authorId" both give
    // "author". A field named "_id" leaves nothing and is skipped.
    static constexpr std::string_view kSuffixes[] = {"_id", "_ids", "Id", "Ids", "ID", "IDs", "_key", "Key"};
    const std::string& excluded = type.key.front().field;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const FieldDef& field : type.fields) {
      if (field.spec.relation() || field.name == excluded || field.name.size() < 3) continue;
      std::optional<std::string_view> stem;
      for (std::string_view suffix : kSuffixes) {
        if (!std::string_view(field.name).ends_with(suffix)) continue;
        const std::string_view rest = std::string_view(field.name).substr(0, field.name.size() - suffix.size());
        if (rest.empty() || rest == "_") continue;
        stem = rest;
        break;
      }
      if (!stem) continue;
      while (stem->ends_with('_')) stem->remove_suffix(1);
      auto target = matching_entity(*flat_names_, *stem);
      // The link keeps one key in the field, so a field that is no scalar stays as it is even when
      // its name matches a type.
      if (!target || !std::holds_alternative<core::world::Scalar>(field.spec.form)) continue;
      pairs.emplace_back(field.name, std::move(*target));
    }
    if (pairs.empty()) return;
    const auto takes_key_field = [&](std::size_t index, std::string_view target) {
      const Relation* relation = type.fields[index].spec.relation();
      return relation && relation->target == target &&
             !std::holds_alternative<Carrier::KeyField>(relation->carrier.form);
    };
    // Per target, the fields that refer to it without a key field, last first; a field leaves once it has one.
    std::unordered_map<std::string, std::vector<std::size_t>> referring;
    std::unordered_map<std::string_view, std::size_t> by_name;
    // Walking backwards puts the first declared field at the end of each list, where `pop_back`
    // takes it first, and leaves `by_name` with the first of any fields that share a name. No
    // field is added or renamed below, so indices and views stay valid.
    for (std::size_t index = type.fields.size(); index-- > 0;) {
      if (const Relation* relation = type.fields[index].spec.relation()) referring[relation->target].push_back(index);
      by_name.insert_or_assign(type.fields[index].name, index);
    }
    // Say `owner` and `editor` both refer to User and `userId` names that type: `owner`, declared
    // first, gets `userId` as its carrier, and `userId` stays a scalar. A second key field would
    // go to `editor`. With no field left waiting, the key field itself becomes the relation.
    for (const auto& [field_name, target] : pairs) {
      std::vector<std::size_t>& waiting = referring[target];
      while (!waiting.empty() && !takes_key_field(waiting.back(), target)) waiting.pop_back();
      FieldDef& key_field = type.fields[by_name.at(field_name)];
      if (!waiting.empty()) {
        mutable_relation(type.fields[waiting.back()].spec)->carrier = key_field_carrier(key_field);
        waiting.pop_back();
        continue;
      }
      // The right side is built in full before the assignment, so the carrier still sees the
      // scalar that the relation replaces.
      key_field.spec = {Box<Relation>(make_relation(target, {}, fmt::format("{}.{}", type.name, field_name),
                                                    kFieldNamingOrigin, key_field_carrier(key_field), 0.6F, false))};
    }
  }

  // The pointer reaches into the graph's own storage, so it must not be kept across an insert; the
  // passes that use it change fields and insert no types.
  EntityType* graph_type(std::string_view name) {
    const auto found = result_.graph.index.find(std::string(name));
    return found == result_.graph.index.end() ? nullptr : &result_.graph.types[found->second];
  }

  void nest_subresources() {
    // The first entity name, in byte order, of each item path.
    std::unordered_map<std::string, const std::string*> parents;
    for (const auto& [name, sighting] : sightings_) {
      if (!names_.contains(name)) continue;
      // The values point at keys of `sightings_`, which a `std::map` does not move.
      for (const ItemPath& item : sighting.item_paths) parents.emplace(segments_key(item.operation->segments), &name);
    }
    for (const Operation& operation : table_.operations) {
      const std::vector<Segment>& segments = operation.segments;
      if (operation.method.standard() != types::Method::Standard::Get || segments.size() < 3) continue;
      const std::string* field_name = segments.back().literal();
      const std::string* param = segments[segments.size() - 2].param();
      if (!field_name || !param) continue;
      // Parameter names count in the comparison: "/users/{id}/posts" finds the item path
      // "/users/{id}" but not "/users/{userId}".
      const auto parent = parents.find(segments_key(std::span(segments).first(segments.size() - 1)));
      if (parent == parents.end()) continue;
      auto child = entity_target(operation);
      if (!child) continue;
      EntityType* type = graph_type(*parent->second);
      // A field the type already has under that name wins over the nested path.
      if (!type || type->field(*field_name)) continue;
      ValueSpec spec{Box<Relation>(make_relation(child->name, child->candidates, operation.path, kNestedPathOrigin,
                                                 {Carrier::Linked{*param}}, 0.9F, child->many))};
      if (child->many) spec = ValueSpec{ValueSpec::List{std::move(spec)}};
      type->fields.push_back({std::move(spec), *field_name, true, true});
    }
  }

  void follow_links() {
    static constexpr std::string_view kBodyPointer = "$response.body#/";
    std::unordered_map<std::string_view, const Operation*> by_id;
    // When two operations share an id, `emplace` keeps the first in the table.
    for (const Operation& operation : table_.operations) by_id.emplace(operation.operation_id, &operation);
    for (const Operation& operation : table_.operations) {
      const ResponseSpec* success = success_response(operation);
      if (!success || success->links.empty()) continue;
      auto source = entity_target(operation);
      if (!source || source->many) continue;
      for (const SpecLink& link : success->links) {
        if (!link.operation_id) continue;
        const auto linked = by_id.find(*link.operation_id);
        if (linked == by_id.end()) continue;
        auto target = entity_target(*linked->second);
        if (!target || target->many) continue;
        std::optional<std::string> field_name;
        for (const auto& [name, expression] : link.parameters) {
          if (!expression.starts_with(kBodyPointer)) continue;
          // "$response.body#/authorId" gives "authorId", while a deeper pointer such as
          // "$response.body#/author/id" is passed over, because the relation replaces a field of
          // the type itself. The first parameter that fits is used.
          const std::string_view rest = std::string_view(expression).substr(kBodyPointer.size());
          if (rest.empty() || rest.find('/') != std::string_view::npos) continue;
          field_name = std::string(rest);
          break;
        }
        if (!field_name) continue;
        const KeyChoice& choice = keys_.at(source->name);
        if (!choice.key.empty() && choice.key.front().field == *field_name) continue;
        EntityType* type = graph_type(source->name);
        if (!type) continue;
        const auto field = std::ranges::find(type->fields, *field_name, &FieldDef::name);
        if (field == type->fields.end()) continue;
        field->spec = {Box<Relation>(make_relation(target->name, target->candidates,
                                                   fmt::format("{} → {}", operation.path, link.name),
                                                   kResponseLinkOrigin, key_field_carrier(*field), 1.0F, false))};
      }
    }
  }

  const OperationTable& table_;
  const SchemaBook& book_;
  // Sorted by name, so entities are visited in the same order however the operations are listed;
  // `nest_subresources` relies on it to pick the first name for a path.
  std::map<std::string, Sighting, std::less<>> sightings_;
  Names names_;
  std::optional<FlatNames> flat_names_;
  std::map<std::string, KeyChoice, std::less<>> keys_;
  InferredGraph result_;
};

}  // namespace

// An exact code beats a range, then the lower code wins, and the first of equals stays. For "2XX",
// 204 and 201 in that order, the range is taken first, 204 replaces it as exact, and 201 replaces
// 204 as lower. Other codes and forms are ignored, and the result is null when nothing is left.
const ResponseSpec* success_response(const Operation& operation) {
  const ResponseSpec* chosen = nullptr;
  bool chosen_exact = false;
  std::uint16_t chosen_code = 0;
  for (const ResponseSpec& response : operation.responses) {
    bool exact = false;
    std::uint16_t code = 0;
    if (const auto* status = std::get_if<StatusKey::Exact>(&response.status.form)) {
      if (status->code < 200 || status->code > 299) continue;
      exact = true;
      code = status->code;
    } else if (const auto* range = std::get_if<StatusKey::Range>(&response.status.form); range && range->digit == 2) {
      code = 200;
    } else {
      continue;
    }
    if (!chosen || (exact && !chosen_exact) || (exact == chosen_exact && code < chosen_code)) {
      chosen = &response;
      chosen_exact = exact;
      chosen_code = code;
    }
  }
  return chosen;
}

InferredGraph to_entity_graph_with(const OperationTable& table) { return Inference(table).run(); }

}  // namespace tarnwhisk::schemas
