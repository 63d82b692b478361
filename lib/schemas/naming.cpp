/*
 * Decides which entity type a path word, a schema or a nested path refers to. Words are compared
 * in flattened form, so case and separators do not matter, and a plural is also tried in its
 * singular. Schemas are tried from the narrowest reading to the widest: the entity itself, then a
 * list of it, then an envelope with one such property. Ambiguity gives no answer for envelopes,
 * but the first name in byte order for words.
 */
#include "schemas/naming.h"

#include <algorithm>

#include "support/ascii.h"

namespace tarnwhisk::schemas {

namespace {

using core::world::Carrier;
using core::world::EntityType;
using core::world::KeySource;

std::string replace_ending(std::string_view word, std::size_t cut, std::string_view ending) {
  std::string result(word.substr(0, word.size() - cut));
  result += ending;
  return result;
}

}  // namespace

std::string singular_of(std::string_view word) {
  // The order of the tests matters: "categories" also ends in "s", and the last rule alone would
  // give "categorie". "ses", "xes" and "zes" lose two letters, so "addresses" gives "address".
  if (word.size() >= 3 && word.ends_with("ies")) return replace_ending(word, 3, "y");
  if (word.size() >= 3 && (word.ends_with("ses") || word.ends_with("xes") || word.ends_with("zes"))) {
    return std::string(word.substr(0, word.size() - 2));
  }
  if (word.size() >= 4 && (word.ends_with("ches") || word.ends_with("shes"))) {
    return std::string(word.substr(0, word.size() - 2));
  }
  // The length test guards the look at the letter before the "s", so a lone "s" is returned
  // unchanged.
  if (word.size() >= 2 && word.ends_with('s') && word[word.size() - 2] != 's') {
    return std::string(word.substr(0, word.size() - 1));
  }
  return std::string(word);
}

std::string flatten(std::string_view text) {
  std::string flat;
  for (char c : text) {
    // Bytes outside ASCII are dropped, not folded, so a name without ASCII letters or digits
    // flattens to an empty string.
    if (support::is_ascii_alnum(c)) flat += support::ascii_lower(c);
  }
  return flat;
}

FlatNames::FlatNames(const support::SortedSet& names) {
  // `emplace` keeps the first entry for a key, and the set is walked in order, which is what makes
  // the first name win. The map points at the set's own strings, so the set must outlive this
  // object and stay unchanged.
  for (const std::string& name : names) by_flat_.emplace(flatten(name), &name);
}

const std::string* FlatNames::find(const std::string& flat) const {
  const auto found = by_flat_.find(flat);
  return found == by_flat_.end() ? nullptr : found->second;
}

std::optional<std::string> matching_entity(const FlatNames& names, std::string_view word) {
  const std::string* whole = names.find(flatten(word));
  const std::string* singular = names.find(flatten(singular_of(word)));
  // With both `User` and `Users` in the set, "users" matches each of them and the smaller, `User`,
  // is taken.
  if (whole && singular) return std::min(*whole, *singular);
  if (whole || singular) return whole ? *whole : *singular;
  const std::size_t separator = word.find_last_of("_-");
  if (separator == std::string_view::npos) return std::nullopt;
  // Reached only when the whole word matched nothing: "blog-posts" is tried as "post" here. The
  // part after the separator is looked up in its singular form alone.
  const std::string* last_part = names.find(flatten(singular_of(word.substr(separator + 1))));
  return last_part ? std::optional(*last_part) : std::nullopt;
}

std::optional<std::string> matching_entity(const support::SortedSet& names, std::string_view word) {
  // The index is temporary, but the result is a copy of the name, so nothing points into it
  // afterwards.
  return matching_entity(FlatNames(names), word);
}

std::optional<EntityRef> entity_ref(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity) {
  // The schema's own name is tried before its content, so a named entity that is itself a union
  // stands for itself and has no candidates.
  if (const std::string* name = schema.name(); name && is_entity(*name)) return EntityRef{*name, {}};
  const std::shared_ptr<const SchemaNode> node = book.effective(schema);
  if (!node || node->alternatives.empty()) return std::nullopt;
  EntityRef ref;
  for (const SchemaRef& alternative : node->alternatives) {
    const std::string* name = alternative.name();
    // One alternative that is unnamed or no entity rules out the whole union.
    if (!name || !is_entity(*name)) return std::nullopt;
    ref.candidates.push_back(*name);
  }
  ref.name = ref.candidates.front();
  return ref;
}

std::optional<Target> direct_target(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity) {
  if (auto ref = entity_ref(book, schema, is_entity)) {
    return Target{std::move(ref->name), std::move(ref->candidates), std::nullopt, false};
  }
  const std::shared_ptr<const SchemaNode> node = book.effective(schema);
  if (!node || node->kind != SchemaKind::Array || !node->items) return std::nullopt;
  if (auto ref = entity_ref(book, *node->items, is_entity)) {
    return Target{std::move(ref->name), std::move(ref->candidates), std::nullopt, true};
  }
  return std::nullopt;
}

std::optional<Target> target_of(const SchemaBook& book, const SchemaRef& schema, const NamePredicate& is_entity) {
  if (auto target = direct_target(book, schema, is_entity)) return target;
  const std::shared_ptr<const SchemaNode> node = book.effective(schema);
  // A node with properties but no stated kind still counts as an envelope.
  if (!node || node->properties.empty() || (node->kind && node->kind != SchemaKind::Object)) return std::nullopt;
  std::optional<Target> found;
  for (const Property& property : node->properties) {
    auto target = direct_target(book, property.schema, is_entity);
    if (!target) continue;
    // Two properties that both lead to entities leave no way to choose. An envelope with `data` as
    // a list of `User` and a plain `total` gives `User` with `via` set to `data`; adding an
    // `owner` of type `User` gives nothing.
    if (found) return std::nullopt;
    target->via = property.name;
    found = std::move(target);
  }
  return found;
}

bool addressed_by(const EntityType& type, const Segment& segment) {
  // One matching part is enough for a composite key, and a type without key parts is never
  // addressed.
  return std::ranges::any_of(type.key, [&](const core::world::KeyPart& part) {
    if (const std::string* param = segment.param()) {
      const auto* source = std::get_if<KeySource::Param>(&part.source.form);
      return source && source->name == *param;
    }
    const auto* source = std::get_if<KeySource::Field>(&part.source.form);
    return source && source->name == *segment.literal();
  });
}

std::optional<Subresource> subresource_parent(std::span<const EntityType> types, std::span<const Segment> segments,
                                              std::string_view child) {
  // The size check also keeps `size() - 2` below from wrapping round.
  if (segments.size() < 2) return std::nullopt;
  const std::string* field_name = segments.back().literal();
  const std::string* param = segments[segments.size() - 2].param();
  if (!field_name || !param) return std::nullopt;
  for (const EntityType& type : types) {
    const core::world::FieldDef* field = type.field(*field_name);
    const core::world::Relation* relation = field ? field->spec.relation() : nullptr;
    if (!relation || relation->target != child) continue;
    const auto* linked = std::get_if<Carrier::Linked>(&relation->carrier.form);
    // For /users/{id}/posts, a `posts` field that is a list is accepted whatever the parameter is
    // called; a single reference must be linked through `id`. The result points into `types`,
    // which must outlive it.
    if (relation->many || (linked && linked->link == *param)) return Subresource{*param, &type, *field_name};
  }
  return std::nullopt;
}

}  // namespace tarnwhisk::schemas
