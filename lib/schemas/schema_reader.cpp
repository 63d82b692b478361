/*
 * Turns the JSON of a schema object into a tree of `SchemaNode`, recursing through
 * `read_schema_ref` for properties, items and composition members. A `$ref` to a component schema
 * is kept as a name and not opened, so components that refer to each other cannot make the read
 * endless. A reference that cannot be used is left out and reported through `defect`; the methods
 * are const, yet they add to that shared list. The `location` text grows with the descent and
 * serves to place those defects.
 */
#include "schemas/schema_reader.h"

#include <fmt/format.h>

#include "json/writer.h"

namespace tarnwhisk::schemas {

// A missing key, a value that is no string and an empty string all give none, so callers need not
// test for empty text.
std::optional<std::string> string_of(const json::Object& object, std::string_view key) {
  const json::Value* value = object.if_contains(key);
  const auto text = value ? json::as_string(*value) : std::nullopt;
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

Extensions extensions_of(const json::Object& object) {
  Extensions extensions;
  for (const auto& entry : object) {
    const std::string_view key = entry.key();
    if (key.size() >= 2 && key.starts_with("x-")) extensions.emplace_back(std::string(key), entry.value());
  }
  return extensions;
}

// With kind `schemas`, `#/components/schemas/Pet` gives `Pet`, while
// `#/components/schemas/Pet/properties/id` gives none because of the further slash. The result is
// a view into `reference` and lives no longer than its text.
std::optional<std::string_view> local_component(std::string_view reference, std::string_view kind) {
  const std::string prefix = fmt::format("#/components/{}/", kind);
  // The `<=` turns away a reference that stops at the prefix, so a returned name is never empty.
  if (reference.size() <= prefix.size() || !reference.starts_with(prefix)) return std::nullopt;
  const std::string_view name = reference.substr(prefix.size());
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  return name;
}

namespace {

void read_type(const json::Object& object, SchemaNode& node) {
  if (const json::Value* type = object.if_contains("type")) {
    if (const auto word = json::as_string(*type)) {
      node.kind = schema_kind(*word);
    } else if (const json::Array* words = type->if_array()) {
      for (const json::Value& element : *words) {
        const auto listed = json::as_string(element);
        if (!listed) continue;
        if (*listed == "null") {
          node.nullable = true;
        } else if (!node.kind) {
          // The first word that `schema_kind` knows wins, and an unknown one leaves the kind open
          // for the next: `["null", "string", "integer"]` gives a nullable String.
          node.kind = schema_kind(*listed);
        }
      }
    }
  }
  // This can only set the flag, so `nullable: false` does not undo a "null" in the type list.
  if (json::as_bool(object.if_contains("nullable")) == true) node.nullable = true;
}

std::optional<double> bound(const json::Object& object, std::string_view inclusive, std::string_view exclusive) {
  if (const auto value = json::as_f64(object.if_contains(inclusive))) return value;
  return json::as_f64(object.if_contains(exclusive));
}

void read_constraints(const json::Object& object, SchemaNode& node) {
  core::world::Constraints& constraints = node.constraints;
  constraints.minimum = bound(object, "minimum", "exclusiveMinimum");
  constraints.maximum = bound(object, "maximum", "exclusiveMaximum");
  constraints.min_length = json::as_u64(object.if_contains("minLength"));
  constraints.max_length = json::as_u64(object.if_contains("maxLength"));
  constraints.pattern = string_of(object, "pattern");
  constraints.format = node.format;
}

std::vector<std::string> enum_texts(const json::Array& values) {
  std::vector<std::string> texts;
  for (const json::Value& value : values) {
    // A null gets no text, or it would pass for the string "null": `["a", null, 3]` gives "a" and
    // "3".
    if (value.is_null()) continue;
    if (const auto text = json::as_string(value)) {
      texts.emplace_back(*text);
    } else {
      texts.push_back(json::to_string(value));
    }
  }
  return texts;
}

}  // namespace

SchemaNode Reader::read_schema(const json::Value& value, const std::string& location) const {
  SchemaNode node;
  const json::Object* object = value.if_object();
  if (!object) return node;
  read_type(*object, node);

  // These views point into the JSON value, which outlives them here. A required name without a
  // matching property has no effect.
  std::vector<std::string_view> required;
  if (const json::Array* names = json::as_array(object->if_contains("required"))) {
    for (const json::Value& name : *names) {
      if (const auto text = json::as_string(name)) required.push_back(*text);
    }
  }
  if (const json::Object* properties = json::as_object(object->if_contains("properties"))) {
    for (const auto& entry : *properties) {
      const std::string_view name = entry.key();
      auto schema = read_schema_ref(entry.value(), fmt::format("{}.{}", location, name));
      // A property whose schema is no object or has an unusable reference is dropped, even when it
      // is required.
      if (!schema) continue;
      const bool is_required = std::ranges::find(required, name) != required.end();
      node.properties.push_back({std::string(name), std::move(*schema), is_required});
    }
  }
  if (const json::Value* items = object->if_contains("items")) node.items = read_schema_ref(*items, location + "[]");
  if (const json::Array* values = json::as_array(object->if_contains("enum"))) node.enum_values = enum_texts(*values);

  read_composition(*object, "allOf", location, node.all_of);
  // Both calls append to the same list, so their order is what puts oneOf members before anyOf
  // members.
  read_composition(*object, "oneOf", location, node.alternatives);
  read_composition(*object, "anyOf", location, node.alternatives);

  if (const json::Array* examples = json::as_array(object->if_contains("examples"))) {
    for (const json::Value& example : *examples) {
      if (!example.is_null()) node.examples.push_back(example);
    }
  }
  // The single `example` is added after the `examples` list, with the same null check so that the
  // node holds no null example.
  if (const json::Value* example = object->if_contains("example"); example && !example->is_null()) {
    node.examples.push_back(*example);
  }

  node.format = string_of(*object, "format");
  node.title = string_of(*object, "title");
  node.description = string_of(*object, "description");
  // Must follow the assignment of `node.format`, which it copies into the constraints.
  read_constraints(*object, node);
  node.extensions = extensions_of(*object);
  return node;
}

void Reader::read_composition(const json::Object& object, std::string_view keyword, const std::string& location,
                              std::vector<SchemaRef>& into) const {
  const json::Array* members = json::as_array(object.if_contains(keyword));
  if (!members) return;
  for (std::size_t index = 0; index < members->size(); ++index) {
    // The index counts members in the document, not those kept: if member 0 is dropped, the next
    // is still located at `allOf[1]`.
    auto member = read_schema_ref((*members)[index], fmt::format("{}.{}[{}]", location, keyword, index));
    if (member) into.push_back(std::move(*member));
  }
}

std::optional<SchemaRef> Reader::read_schema_ref(const json::Value& value, const std::string& location) const {
  const json::Object* object = value.if_object();
  if (!object) return std::nullopt;
  // A string `$ref` decides alone, and the keys beside it are not read.
  if (const auto reference = json::as_string(object->if_contains("$ref"))) {
    if (const auto name = local_component(*reference, "schemas"))
      return SchemaRef{SchemaRef::Named{std::string(*name)}};
    defect(DefectKind::UnsupportedRef, std::string(*reference), location);
    return std::nullopt;
  }
  return SchemaRef{SchemaRef::Inline{std::make_shared<const SchemaNode>(read_schema(value, location))}};
}

// Reads a value once and answers later calls for it from `shared_reads_`, repeating its defects
// under each new location. The key is the address of the value, so the document must stay in place
// and unchanged while the entries are in use.
std::optional<SchemaRef> Reader::read_shared_schema_ref(const json::Value& value, const std::string& location) const {
  auto [read, first] = shared_reads_.try_emplace(&value);
  if (first) {
    const std::size_t before = defects_->size();
    // This read never comes back to `shared_reads_`, so `read` stays valid while its entry is
    // filled.
    read->second.schema = read_schema_ref(value, location);
    for (std::size_t index = before; index < defects_->size(); ++index) {
      const SpecDefect& found = (*defects_)[index];
      // Nested locations all begin with `location`, so cutting its length leaves the relative
      // part: a defect at `A.tag` read from `A` is kept as `.tag` and repeated from `B` as
      // `B.tag`.
      read->second.defects.push_back({found.kind, found.subject, found.location.substr(location.size())});
    }
  } else {
    for (const SpecDefect& found : read->second.defects) {
      if (defects_->size() >= kMaxDefects) break;
      defect(found.kind, found.subject, location + found.location);
    }
  }
  return read->second.schema;
}

// Gives the value itself when it has no string `$ref`, the component it names, or null after
// reporting a defect. It takes one step only: a component that is itself a reference is returned
// as it stands, so a cycle cannot trap it.
const json::Value* Reader::follow(std::string_view kind, const json::Value& value, const std::string& location) const {
  const auto reference = json::as_string(json::find(value, "$ref"));
  if (!reference) return &value;
  if (const auto name = local_component(*reference, kind)) {
    const json::Object* entries = components_ ? json::as_object(components_->if_contains(kind)) : nullptr;
    if (const json::Value* component = entries ? entries->if_contains(*name) : nullptr) return component;
    defect(DefectKind::MissingRef, std::string(*reference), location);
    return nullptr;
  }
  // Anything that begins with `#` points into this document and counts as missing, such as
  // `#/paths/x`; `common.yaml#/x` points elsewhere and counts as unsupported.
  const bool local = reference->starts_with("#");
  defect(local ? DefectKind::MissingRef : DefectKind::UnsupportedRef, std::string(*reference), location);
  return nullptr;
}

}  // namespace tarnwhisk::schemas
