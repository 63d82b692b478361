/*
 * Turns the parsed arguments of one root field into what the world's store takes. RootCall reads a
 * record's key through `key_string` or `key_strings`, a list's filter, sort and page through
 * `selection_from_args`, and the values of a write through `input_values`. Counts, cursors and
 * sort keys that cannot be read are dropped rather than reported, so these functions answer none
 * or a wider selection and leave any error to the caller. They keep no state: each call depends on
 * its parameters alone.
 */
#include "schemas/bind/graphql/request.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "core/world/values.h"
#include "json/writer.h"
#include "schemas/bind/graphql/classify.h"
#include "schemas/bind/text_hash.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/unicode.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

using core::world::Page;
using Kind = gql::Value::Kind;

// Numbers go through JSON and `key_text`, the same conversion `record_of` applies to a written
// record's key. A boolean, null, list, object or enum gives none; callers that accept an enum's
// name check for it first.
std::optional<std::string> text_of_scalar(const gql::Value& value) {
  if (value.kind == Kind::String) return value.text;
  if (value.kind == Kind::Int || value.kind == Kind::Float) return core::world::values::key_text(gql::to_json(value));
  return std::nullopt;
}

std::optional<std::string> name_of(const gql::Value& value) {
  if (value.kind == Kind::String || value.kind == Kind::Enum) return value.text;
  return std::nullopt;
}

// `"-name"` gives `name` descending and `"name"` gives it ascending. An object needs a `field`
// that is a string or an enum; its `direction` matters only when it spells "desc" in any case, so
// a missing or unknown one sorts ascending.
std::optional<core::world::SortKey> sort_key_of(const gql::Value& value) {
  if (const auto text = name_of(value)) {
    if (text->empty()) return std::nullopt;
    if (text->starts_with('-')) return core::world::SortKey{text->substr(1), true};
    return core::world::SortKey{*text, false};
  }
  if (value.kind != Kind::Object) return std::nullopt;
  std::optional<std::string> field;
  bool descending = false;
  for (const gql::ObjectField& member : value.fields) {
    // The first `field` decides: a later one is passed over, while a first one that is no name
    // voids the whole key.
    if (member.name == "field" && !field) {
      field = name_of(member.value);
      if (!field) return std::nullopt;
    } else if (member.name == "direction" && !descending) {
      const auto direction = name_of(member.value);
      descending = direction && support::equals_ignore_case(*direction, "desc");
    }
  }
  if (!field) return std::nullopt;
  return core::world::SortKey{*std::move(field), descending};
}

// Gathers the paging arguments as they come, in whatever order, so that `to_page` can choose
// between them once all are known.
struct PageArguments {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> page;
  std::optional<std::string> after;
  std::optional<std::string> before;

  // Where a counting argument is stored, or null for any other name. `skip` and `offset` share one
  // slot, so the later of the two with a readable count wins. The cursors are text and are handled
  // by the caller.
  std::optional<std::uint64_t>* slot(std::string_view name) {
    if (name == "first") return &first;
    if (name == "last") return &last;
    if (name == "skip" || name == "offset") return &offset;
    if (name == "limit") return &limit;
    if (name == "page") return &page;
    return nullptr;
  }

  // Precedence runs `first`, `last`, `limit` with `page`, `limit`, then `offset`; the losers are
  // ignored. A `page` without a `limit` has no size to count by and so does not page. Callable on
  // an rvalue only, since it moves the cursors out.
  Page to_page() && {
    if (first) return {Page::After{*first, std::move(after)}};
    if (last) return {Page::Before{*last, std::move(before)}};
    if (limit && page) {
      // Pages count from 1, and 0 is read as 1: `page` 3 with `limit` 20 skips 2 * 20 = 40
      // records.
      const std::uint64_t pages = std::max<std::uint64_t>(*page, 1) - 1;
      std::uint64_t skipped = 0;
      // A product past 64 bits is pinned to the maximum; wrapped round, it could land on an early
      // page.
      if (__builtin_mul_overflow(pages, *limit, &skipped)) skipped = std::numeric_limits<std::uint64_t>::max();
      return {Page::Offset{skipped, *limit}};
    }
    if (limit) return {Page::Offset{offset.value_or(0), *limit}};
    // An offset given alone takes ten records.
    if (offset) return {Page::Offset{*offset, 10}};
    return {Page::All{}};
  }
};

}  // namespace

std::optional<std::string> key_string(const gql::Arguments& arguments, const core::world::EntityGraph& graph,
                                      std::string_view entity, std::string_view name) {
  const auto argument = std::ranges::find(arguments, name, &std::pair<std::string, gql::Value>::first);
  if (argument == arguments.end()) return std::nullopt;
  const gql::Value& value = argument->second;
  if (value.kind == Kind::Enum) return value.text;
  if (value.kind != Kind::Object) return text_of_scalar(value);
  // Returns the first member in the order the request wrote them, not in the order of `names`. The
  // pointer leads into `arguments`, so it outlives the temporary lists of names.
  const auto member_named = [&](std::span<const std::string> names) -> const gql::ObjectField* {
    const auto found = std::ranges::find_if(
        value.fields, [&](const gql::ObjectField& member) { return is_key_name(names, member.name); });
    return found == value.fields.end() ? nullptr : &*found;
  };
  const gql::ObjectField* member = member_named(key_names(entity, graph));
  // Shortened names are tried only when no full key name is present. A full one that holds null
  // still counts as found, and the result is none.
  if (!member) member = member_named(shortened_key_names(entity));
  return member ? text_of_scalar(member->value) : std::nullopt;
}

std::optional<std::vector<std::optional<std::string>>> key_strings(const gql::Arguments& arguments,
                                                                   std::string_view name) {
  const auto argument = std::ranges::find(arguments, name, &std::pair<std::string, gql::Value>::first);
  // None sends the caller on to an ordinary listing, whereas an empty list gives an empty vector
  // and so a list of no records.
  if (argument == arguments.end() || argument->second.kind == Kind::Null) return std::nullopt;
  const auto key_of = [](const gql::Value& item) {
    return item.kind == Kind::Enum ? std::optional(item.text) : text_of_scalar(item);
  };
  // A single value stands for a list of one, as GraphQL reads it for a list argument.
  if (argument->second.kind != Kind::List) return std::vector{key_of(argument->second)};
  std::vector<std::optional<std::string>> keys;
  keys.reserve(argument->second.items.size());
  for (const gql::Value& item : argument->second.items) keys.push_back(key_of(item));
  return keys;
}

// Paging and sorting names are tested before the entity's fields, so a field called `limit` or
// `sort` cannot be filtered on here. Without an entity type of that name in the graph no argument
// filters.
core::world::Selection selection_from_args(const gql::Arguments& arguments, const core::world::EntityGraph& graph,
                                           std::string_view entity) {
  const core::world::EntityType* type = graph.find(entity);
  core::world::Selection selection;
  PageArguments paging;
  for (const auto& [name, value] : arguments) {
    if (auto* slot = paging.slot(name)) {
      // An unreadable count leaves the slot as it was, as if the argument had not been given.
      if (const auto count = as_usize(value)) *slot = count;
    } else if (name == "after" || name == "before") {
      if (value.kind == Kind::String) (name == "after" ? paging.after : paging.before) = value.text;
    } else if (name == "sort" || name == "sortBy" || name == "orderBy") {
      if (auto key = sort_key_of(value)) selection.sort.push_back(*std::move(key));
    } else if (type && type->field(name)) {
      // A null value becomes a predicate too; `unkeyed` in the root resolver strips those for its
      // lookup.
      selection.predicates.push_back({.field = name, .value = gql::to_json(value)});
    }
  }
  selection.page = std::move(paging).to_page();
  return selection;
}

json::Object input_values(const gql::Arguments& arguments, const std::optional<std::string>& input) {
  if (input) {
    const auto argument = std::ranges::find(arguments, *input, &std::pair<std::string, gql::Value>::first);
    if (argument != arguments.end()) {
      json::Value values = gql::to_json(argument->second);
      // An input that is missing or holds no object falls through to the loop below, which then
      // takes it as a value like the rest.
      if (values.is_object()) return std::move(values.get_object());
    }
  }
  json::Object values;
  for (const auto& [name, value] : arguments) {
    if (!is_list_argument(name)) values[name] = gql::to_json(value);
  }
  return values;
}

std::optional<std::uint64_t> as_usize(const gql::Value& value) {
  switch (value.kind) {
    case Kind::Int: return support::parse_integer<std::uint64_t>(value.text);
    case Kind::Float: {
      const double number = support::parse_float(value.text).value_or(-1);
      // The upper bound comes before the cast because converting a double of 2^64 or more is
      // undefined. Text that does not parse became -1 and fails the first test; 3.0 gives 3 and
      // 2.5 gives none.
      if (number >= 0 && number < 0x1p64 && std::trunc(number) == number) return static_cast<std::uint64_t>(number);
      return std::nullopt;
    }
    case Kind::String:
      // A leading minus is refused before parsing, so even "-0" is no count.
      if (value.text.empty() || value.text.starts_with('-')) return std::nullopt;
      return support::parse_integer<std::uint64_t>(value.text);
    default: return std::nullopt;
  }
}

std::uint64_t args_ordinal(std::string_view field_name, const gql::Arguments& arguments) {
  // Sorts pointers, so neither the arguments nor their values are copied.
  std::vector<const std::pair<std::string, gql::Value>*> sorted;
  sorted.reserve(arguments.size());
  for (const auto& argument : arguments) sorted.push_back(&argument);
  // Argument names are unique in a valid request.
  std::ranges::sort(sorted, {}, [](const auto* argument) -> std::string_view { return argument->first; });
  // The hash depends on the order of its writes: field name first, then each argument's name and
  // JSON text by sorted name. `created_type` relies on this to draw the same variant for the same
  // arguments and seed, so changing the sequence changes generated results.
  TextHash hash;
  hash.write(field_name);
  for (const auto* argument : sorted) {
    hash.write(argument->first);
    hash.write(json::to_string(gql::to_json(argument->second)));
  }
  return hash.finish();
}

}  // namespace tarnwhisk::schemas::bind::graphql
