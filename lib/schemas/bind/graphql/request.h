// What the resolvers of a served GraphQL schema read from a field's arguments: the key of a record, the filter,
// sort and page of a list, the values of a create or an update, and the number that seeds a field's generated value.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/model.h"
#include "core/world/query.h"
#include "graphql/resolver.h"
#include "json/value.h"

namespace tarnwhisk::schemas::bind::graphql {

namespace gql = tarnwhisk::graphql;

// The key that the argument `name` names for `entity`: an enum's name, a string, a number's decimal text, or the
// first member of an input object named like the key (its single key field, "id", or "{entity}Id", ignoring ASCII
// case, else a shortened "{}Id" of the entity's name, as `cardId` for a ProjectCard) that holds a number or a string.
std::optional<std::string> key_string(const gql::Arguments& arguments, const core::world::EntityGraph& graph,
                                      std::string_view entity, std::string_view name);

// The keys that the list argument `name` names, one for each item, none for an item that names no key (a null, an
// object); none at all when the argument is missing or no list.
std::optional<std::vector<std::optional<std::string>>> key_strings(const gql::Arguments& arguments,
                                                                   std::string_view name);

// The filter, sort and page of a list field. "first" and "after" page forward, "last" and "before" back, "limit"
// with "page", "skip" or "offset" by position; "sort", "sortBy" and "orderBy" each add a key ("-name" descends, or
// {field, direction}); any other argument named like a field of the entity filters by equality.
core::world::Selection selection_from_args(const gql::Arguments& arguments, const core::world::EntityGraph& graph,
                                           std::string_view entity);

// The values of a create or an update: the input argument when it holds an object, else every argument but those
// that page and sort, a key argument included.
json::Object input_values(const gql::Arguments& arguments, const std::optional<std::string>& input);

// A count: a non-negative integral number, or a text of decimal digits with an optional leading "+" that fits.
std::optional<std::uint64_t> as_usize(const gql::Value& value);

// A number for the field and its arguments, whatever order the request wrote them in: the seed of a generated value.
std::uint64_t args_ordinal(std::string_view field_name, const gql::Arguments& arguments);

}  // namespace tarnwhisk::schemas::bind::graphql
