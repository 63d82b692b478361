/*
 * Builds and walks type references, chains of owned wrappers that end in one name, and looks up
 * fields and types by name. The private constructor leaves the three factories as the way to make
 * a reference from a name, and the readers step through `inner` until it gives null.
 */
#include "schemas/parsed_schema.h"

#include <ranges>

namespace tarnwhisk::schemas {

TypeRef TypeRef::named(std::string name) { return TypeRef(Named{std::move(name)}); }

TypeRef TypeRef::non_null(TypeRef inner) {
  // Keeps `Float!` from becoming `Float!!` however often a caller wraps it.
  if (inner.is_non_null()) return inner;
  return TypeRef(NonNull{std::make_unique<TypeRef>(std::move(inner))});
}

TypeRef TypeRef::list(TypeRef inner) { return TypeRef(List{std::make_unique<TypeRef>(std::move(inner))}); }

const TypeRef* TypeRef::inner() const {
  if (const auto* wrapped = std::get_if<NonNull>(&form_)) return wrapped->inner.get();
  if (const auto* wrapped = std::get_if<List>(&form_)) return wrapped->inner.get();
  return nullptr;
}

const std::string& TypeRef::name() const {
  const TypeRef* reference = this;
  while (const TypeRef* inside = reference->inner()) reference = inside;
  // Null from `inner` marks the `Named` end, unless a wrapper was moved from, and then this `get`
  // throws.
  return std::get<Named>(reference->form_).name;
}

std::size_t TypeRef::list_depth() const {
  std::size_t depth = 0;
  // `[[Float!]!]` is walked as list, non-null, list, non-null, name, which adds 1, 0, 1, 0, 0.
  for (const TypeRef* reference = this; reference; reference = reference->inner()) depth += reference->is_list();
  return depth;
}

TypeRef TypeRef::clone() const {
  if (const auto* named_ref = std::get_if<Named>(&form_)) return named(named_ref->name);
  if (is_non_null()) return non_null(inner()->clone());
  return list(inner()->clone());
}

const FieldDefinition* TypeDefinition::field(std::string_view field_name) const {
  const auto found = std::ranges::find(fields, field_name, &FieldDefinition::name);
  return found == fields.end() ? nullptr : &*found;
}

const TypeDefinition* ParsedSchema::type(std::string_view name) const { return support::lookup(types, name); }

}  // namespace tarnwhisk::schemas
