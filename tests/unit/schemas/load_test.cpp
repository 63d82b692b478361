/*
 * Loads schema documents into a world by file name and text, and from files on disk. The extension
 * picks the reader, the document is read, and its schema and entities are added to the world. The
 * tests check the refusals by name, the warnings and skipped schemas of a document that does load,
 * and that a failed load changes nothing. One OpenAPI text, `kShop`, serves most of them.
 */
#include "schemas/load.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::source {
namespace {

// Loads with exactly one warning and one skipped schema. `User` has an `id` and an item path, so
// it becomes an entity; `Widget` has no property that fits the `slug` of its path and is skipped.
// The parameter reference into another file gives the warning, while the one under `x-bad` gives
// none, since extension keys are not read as operations.
constexpr std::string_view kShop = R"(
openapi: 3.0.3
paths:
  /users/{userId}:
    get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/User'}}}}}}
  /widgets/{slug}:
    get: {responses: {200: {content: {application/json: {schema: {$ref: '#/components/schemas/Widget'}}}}}}
    x-bad: {$ref: 'elsewhere.yaml'}
    put: {parameters: [{$ref: 'other.yaml#/p'}]}
components:
  schemas:
    User: {properties: {id: {type: string}}}
    Widget: {properties: {name: {type: string}}}
)";

TEST(SchemaLoading, ChoosesTheReaderByExtension) {
  // The extension is what follows the last dot of the last path component, compared with its case.
  // A name that merely starts with a dot has none, and neither has a path ending in a slash or in
  // "..".
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"api.GRAPHQL",
       "api.GRAPHQL: `.GRAPHQL` is not a schema this reads; `.graphql`/`.gql` are GraphQL, `.yaml`/`.yml`/`.json` "
       "are OpenAPI"},
      {"dir/api.Yaml",
       "dir/api.Yaml: `.Yaml` is not a schema this reads; `.graphql`/`.gql` are GraphQL, `.yaml`/`.yml`/`.json` are "
       "OpenAPI"},
      {"api.",
       "api.: `.` is not a schema this reads; `.graphql`/`.gql` are GraphQL, `.yaml`/`.yml`/`.json` are OpenAPI"},
      {".graphql", ".graphql: a schema file needs an extension saying what it is"},
      {"schema", "schema: a schema file needs an extension saying what it is"},
      {"a.json/..", "a.json/..: a schema file needs an extension saying what it is"},
      {"a.json/", "a.json/: a schema file needs an extension saying what it is"},
  };
  core::world::World world;
  // The text itself would load, so each error is due to the path alone.
  for (const auto& [path, message] : refused) EXPECT_EQ(error_of(load_schema_with(kShop, path, world, false)), message);

  // Just the last extension counts, so "spec.openapi.json" is read as OpenAPI. The name does not
  // force JSON syntax either: the text is block-style YAML.
  EXPECT_EQ(unwrap(load_schema_with(kShop, "spec.openapi.json", world, false)).entity_count, 1U);
  const SchemaLoad graphql =
      unwrap(load_schema_with("type Query { a: Int }\ntype T { id: ID! }", "types.beta.gql", world, false));
  EXPECT_TRUE(graphql.warnings.empty());
  EXPECT_TRUE(graphql.skipped.empty());
  EXPECT_EQ(graphql.entity_count, 1U);
}

TEST(SchemaLoading, ReportsWarningsAndSkippedSchemasOfALoadedDocument) {
  core::world::World world;
  const SchemaLoad load = unwrap(load_schema_with(kShop, "shop.yaml", world, false));
  EXPECT_EQ(load.entity_count, 1U);
  EXPECT_TRUE(load.repaired.empty());
  ASSERT_EQ(load.warnings.size(), 1U);
  // The subject is the reference exactly as the document writes it, which lets a user search for
  // it.
  EXPECT_EQ(load.warnings[0].subject, "other.yaml#/p");
  ASSERT_EQ(load.skipped.size(), 1U);
  EXPECT_EQ(load.skipped[0].name, "Widget");
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"User"}));
  ASSERT_EQ(world.schemas().size(), 1U);
  EXPECT_EQ(world.schemas()[0].binding.protocol(), "rest");
}

TEST(SchemaLoading, LeavesTheWorldAsItWasWhenADocumentFails) {
  core::world::World world;
  // Gives the world one schema and one entity, the state that every failure below has to leave
  // untouched.
  unwrap(load_schema_with(kShop, "shop.yaml", world, false));
  EXPECT_EQ(error_of(load_schema_with("openapi: '2.0'", "next.yaml", world, false)),
            "next.yaml: OpenAPI 2.0 is not a version this reads; 3.0 and 3.1 are");
  EXPECT_TRUE(
      error_of(load_schema_with("type Query {", "next.graphql", world, false)).starts_with("Invalid GraphQL SDL: "));
  // A text that no generated value may reach is refused wherever it is declared, in an answer of its own included.
  const std::pair<std::string_view, std::string_view> too_long[] = {
      {"components: {schemas: {Note: {properties: {id: {type: string}, body: {type: string, minLength: 1000001}}}}}",
       "next.yaml: `Note.body`: minLength 1000001 is too large (at most 1000000)"},
      {"paths: {/status: {get: {operationId: status, responses: {200: {content: {application/json: {schema: "
       "{properties: {log: {type: array, items: {allOf: [{type: string, minLength: 5000000000}]}}}}}}}}}}}",
       "next.yaml: `status.log`: minLength 5000000000 is too large (at most 1000000)"},
  };
  for (const auto& [document, message] : too_long) {
    // The document is passed as an argument, not as part of the format string, so its many braces
    // are not taken for placeholders.
    EXPECT_EQ(error_of(load_schema_with(fmt::format("openapi: 3.0.3\n{}", document), "next.yaml", world, false)),
              message);
  }
  EXPECT_EQ(world.schemas().size(), 1U);
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"User"}));
}

TEST(SchemaLoading, ReadsTheFileFirst) {
  const TemporaryDirectory directory;
  const support::Path shop = directory.write("shop.yaml", kShop);
  // The byte 0xFF occurs in no valid UTF-8 text. The closing brace after it is no hex digit and so
  // ends the escape.
  const support::Path broken = directory.write("broken.yaml", std::string("openapi: '3.0'\ninfo: {title: \xff}\n"));
  core::world::World world;
  EXPECT_EQ(unwrap(runtime::block_on(load_schema_file(shop, world, false))).entity_count, 1U);
  // File loading is asynchronous, so the test blocks on each load to get its result.
  const std::string missing = error_of(runtime::block_on(load_schema_file(directory.path() / "no.yaml", world, false)));
  EXPECT_TRUE(missing.starts_with("Could not read " + (directory.path() / "no.yaml").string() + ": ")) << missing;
  // Text that is not UTF-8 is reported as a failed read, before any YAML parsing could complain.
  EXPECT_TRUE(error_of(runtime::block_on(load_schema_file(broken, world, false))).starts_with("Could not read "));
}

}  // namespace
}  // namespace tarnwhisk::schemas::source
