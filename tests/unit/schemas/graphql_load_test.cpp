// Loading a GraphQL schema file into the world, strictly and leniently.

#include <gtest/gtest.h>

#include "core/world/world.h"
#include "schemas/load.h"
#include "schemas/parsed_schema.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::source {
namespace {

constexpr std::string_view kQuoted = R"(type Query { users: [User!]! }
type User {
  "The user's "handle", as typed"
  id: ID!
  posts: [Post!]!
}
type Post { id: ID! author: User! }
)";

TEST(GraphqlSchemaLoading, LenientLoadRepairsAndHandsTheSchemaToTheWorld) {
  core::world::World world;
  EXPECT_TRUE(error_of(load_schema_with(kQuoted, "blog.graphql", world, false))
                  .starts_with("Invalid GraphQL SDL: 1 malformed description(s)\n  line 3: "));
  // The strict load must leave the world empty: the lenient load below reuses it, and exactly one
  // schema is expected afterwards.
  EXPECT_TRUE(world.schemas().empty());

  const SchemaLoad load = unwrap(load_schema_with(kQuoted, "blog.graphql", world, true));
  EXPECT_EQ(load.repaired, (std::vector<SdlDefect>{{R"("The user's "handle", as typed")", 3}}));
  // Two entities come from three types, because the root type `Query` is not counted.
  EXPECT_EQ(load.entity_count, 2U);
  EXPECT_TRUE(load.warnings.empty());
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"Post", "User"}));
  const std::vector<core::world::LoadedSchema> schemas = world.schemas();
  ASSERT_EQ(schemas.size(), 1U);
  const auto& binding = std::get<core::world::Binding::GraphQl>(schemas[0].binding.form);
  EXPECT_EQ(binding.schema->type("User")->fields[0].description, R"(The user's "handle", as typed)");
  EXPECT_EQ(binding.schema->query_type, "Query");
}

}  // namespace
}  // namespace tarnwhisk::schemas::source
