// Reading schema objects out of a document's JSON value, and following the local references by which parameters,
// request bodies and responses point at the document's components.
//
// The readers never fail: a key of another JSON kind than expected counts as absent, and a reference that cannot be
// followed leaves a defect and an empty place. Component schema references stay names; only references of the other
// component kinds are followed, one step deep, so reading ends on every document.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "json/value.h"
#include "schemas/operation_table.h"
#include "schemas/schema.h"

namespace tarnwhisk::schemas {

// The key's value when it is a string of at least one character.
std::optional<std::string> string_of(const json::Object& object, std::string_view key);

// Every key of at least two characters that begins with "x-", with a copy of its value.
Extensions extensions_of(const json::Object& object);

// The name in "#/components/{kind}/{name}", where the name is not empty and holds no "/".
std::optional<std::string_view> local_component(std::string_view reference, std::string_view kind);

class Reader {
 public:
  // `components` is the document's components object, or null.
  Reader(const json::Object* components, std::vector<SpecDefect>& defects)
      : components_(components), defects_(&defects) {}

  // One schema object; a value that is no object gives the empty node. `location` names it in defects.
  SchemaNode read_schema(const json::Value& value, const std::string& location) const;

  // A schema in place or a component schema's name; none for a value that is no object or an unsupported reference.
  std::optional<SchemaRef> read_schema_ref(const json::Value& value, const std::string& location) const;

  // The same for the schema of a parameter, request body or response, which may lie in a component that many places
  // reference: each schema value is read once, and every further place shares its nodes and gets the defects found
  // inside it again, under its own location.
  std::optional<SchemaRef> read_shared_schema_ref(const json::Value& value, const std::string& location) const;

  // The value itself, or the component of `kind` that its `$ref` names; none, with a defect, for a reference that
  // cannot be followed. The component found is not followed further.
  const json::Value* follow(std::string_view kind, const json::Value& value, const std::string& location) const;

  // Past a hundred thousand, further defects are dropped: a component with many broken references, referenced from
  // many places, would otherwise list them for every place.
  void defect(DefectKind kind, std::string subject, std::string location) const {
    if (defects_->size() < kMaxDefects) defects_->push_back({kind, std::move(subject), std::move(location)});
  }

 private:
  void read_composition(const json::Object& object, std::string_view keyword, const std::string& location,
                        std::vector<SchemaRef>& into) const;

  static constexpr std::size_t kMaxDefects = 100'000;

  struct SharedRead {
    std::optional<SchemaRef> schema;
    std::vector<SpecDefect> defects;  // Located after the place where the value was read.
  };

  const json::Object* components_;
  std::vector<SpecDefect>* defects_;
  mutable boost::unordered_flat_map<const json::Value*, SharedRead> shared_reads_;
};

}  // namespace tarnwhisk::schemas
