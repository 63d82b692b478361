// A GraphQL schema loaded into the world, made executable: every type registered with the executor, every root
// field bound to the world by its plan, every field below the roots answered from the value its parent resolved to.
//
// All analysis happens here, once, against the entity graph current at the build: a later change of the world's
// graph does not change a built schema. The result is immutable and shared by every request of its mock; only the
// count of declared answers changes afterwards.

#pragma once

#include <memory>

#include "error/error.h"
#include "graphql/schema.h"
#include "schemas/bind/graphql/root.h"
#include "schemas/parsed_schema.h"
#include "support/string_map.h"

namespace tarnwhisk::core::world {
class World;
}

namespace tarnwhisk::schemas::bind::graphql {

struct GraphQLBackend {
  std::shared_ptr<const tarnwhisk::graphql::Schema> schema;
  std::shared_ptr<Coverage> coverage;
  std::shared_ptr<core::world::World> world;
  // The mutation root fields whose write may run long: deletes of records that others may link to, which look for
  // those records and may cascade to them.
  support::StringSet long_writes;

  // Fails with "Schema has no query root", or "Could not build an executable schema: {}" when the document breaks
  // a rule of the schema language or the executor refuses what the schema declares. Subscriptions are never served;
  // descriptions and deprecations are not carried, nor a default that does not fit its type. An object field fits an
  // interface field of a type that stands for its own (`parent: Book` for `parent: Item`, `[Book!]!` for `[Item]`);
  // an object's `implements` that its fields or their arguments do not fit is dropped, and the object no longer stands
  // for that interface. The interfaces of an interface are kept as declared.
  static Result<GraphQLBackend> build(const ParsedSchema& schema, std::shared_ptr<core::world::World> world);
};

}  // namespace tarnwhisk::schemas::bind::graphql
