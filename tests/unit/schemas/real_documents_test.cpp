// Documents that others wrote, as packages ship them: small examples of every feature (circular ones among them), a
// real API of many megabytes, and a real GraphQL schema of one and a half. Each reads, every GET of the OpenAPI ones
// becomes an operation, and inference gives a graph whose keys name fields of their types.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/world/world.h"
#include "json/reader.h"
#include "schemas/entity_inference.h"
#include "schemas/graphql_entities.h"
#include "schemas/graphql_source.h"
#include "schemas/load.h"
#include "support/text.h"
#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"

namespace tarnwhisk::schemas {
namespace {

const std::filesystem::path kModules = std::filesystem::path(__FILE__).parent_path() / "../../../node_modules";

std::vector<std::filesystem::path> documents() {
  std::vector<std::filesystem::path> found;
  for (const char* folder : {"3.0/json", "3.0/yaml", "3.1/json", "3.1/yaml"}) {
    const auto directory = kModules / "@readme/oas-examples" / folder;
    if (!std::filesystem::is_directory(directory)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.is_regular_file()) found.push_back(entry.path());
    }
  }
  std::ranges::sort(found);
  found.push_back(kModules / "@octokit/openapi/generated/api.github.com.json");
  return found;
}

// The GET operations as the document writes them: keys that spell "get" in any case, holding an object.
std::size_t written_gets(const json::Value& document) {
  std::size_t count = 0;
  const json::Object* paths = json::as_object(json::find(document, "paths"));
  if (!paths) return 0;
  for (const auto& path : *paths) {
    const json::Object* item = path.value().if_object();
    if (!item) continue;
    for (const auto& entry : *item) {
      std::string key(entry.key());
      std::ranges::transform(key, key.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
      if (key == "get" && entry.value().is_object()) ++count;
    }
  }
  return count;
}

TEST(RealDocuments, EveryGetBecomesAnOperationAndEveryKeyNamesAField) {
  const std::vector<std::filesystem::path> paths = documents();
  ASSERT_GT(paths.size(), 40U) << "the packages of example documents are missing under " << kModules;
  std::size_t circular = 0;
  for (const auto& path : paths) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = unwrap(support::read_file(path));
    if (path.filename().string().contains("circular")) ++circular;

    const ParsedOpenApi parsed = unwrap(parse_openapi(text));
    const json::Value raw = path.extension() == ".json" ? unwrap(json::parse(text)) : unwrap(yaml::parse_json(text));
    const auto gets = std::ranges::count_if(parsed.table.operations, [](const Operation& operation) {
      return operation.method.standard() == types::Method::Standard::Get;
    });
    const auto dropped = std::ranges::count_if(parsed.defects, [](const SpecDefect& defect) {
      return defect.kind == DefectKind::DuplicateOperation && defect.location.starts_with("GET ");
    });
    EXPECT_EQ(static_cast<std::size_t>(gets + dropped), written_gets(raw));

    const InferredGraph inferred = to_entity_graph_with(parsed.table);
    EXPECT_TRUE(std::ranges::is_sorted(inferred.graph.types, {}, &core::world::EntityType::name));
    for (const core::world::EntityType& type : inferred.graph.types) {
      ASSERT_FALSE(type.key.empty()) << type.name;
      for (const core::world::KeyPart& part : type.key) EXPECT_NE(type.field(part.field), nullptr) << type.name;
    }
    if (path.filename() == "api.github.com.json") {
      EXPECT_GT(gets, 500);
      EXPECT_GT(inferred.graph.types.size(), 20U);
    }
  }
  EXPECT_GE(circular, 4U);
}

// The names of the types that a printed SDL document defines: lines that begin with a type keyword and a name.
std::vector<std::string> defined_types(std::string_view text) {
  std::vector<std::string> names;
  for (const std::string_view line : support::split(text, "\n")) {
    for (const std::string_view keyword : {"type ", "interface ", "union ", "enum ", "input ", "scalar "}) {
      if (!line.starts_with(keyword)) continue;
      const std::string_view rest = line.substr(keyword.size());
      const std::string_view name = rest.substr(0, rest.find_first_of(" {"));
      const std::string_view after = rest.substr(name.size());
      if (after.empty() || after.starts_with(" {") || after.starts_with(" implements ") || after.starts_with(" =") ||
          after.starts_with(" @")) {
        names.emplace_back(name);
      }
    }
  }
  std::ranges::sort(names);
  return names;
}

const core::world::FieldDef* field_of(const core::world::EntityGraph& graph, std::string_view type,
                                      std::string_view field) {
  const core::world::EntityType* entity = graph.find(type);
  return entity ? entity->field(field) : nullptr;
}

TEST(RealDocuments, APublicGraphqlSchemaReadsStrictlyAndGivesAnEntityGraph) {
  const auto path = kModules / "@octokit/graphql-schema/schema.graphql";
  const std::string text = unwrap(support::read_file(path));
  ASSERT_GT(text.size(), 1'000'000U);

  const GraphqlRead read = unwrap(read_graphql(text, false));
  EXPECT_TRUE(read.repaired.empty());
  std::vector<std::string> names;
  for (const auto& [name, type] : read.schema.types) names.push_back(name);
  std::ranges::sort(names);
  EXPECT_EQ(names, defined_types(text));
  EXPECT_GT(names.size(), 1500U);
  EXPECT_EQ(read.schema.query_type, "Query");
  EXPECT_EQ(read.schema.mutation_type, "Mutation");
  EXPECT_FALSE(read.schema.subscription_type);

  const core::world::EntityGraph graph = entities::to_entity_graph(read.schema);
  EXPECT_GT(graph.types.size(), 250U);
  EXPECT_TRUE(std::ranges::is_sorted(graph.types, {}, &core::world::EntityType::name));
  // A type whose only identity is a list of IDs is keyed by an "id" it does not have.
  std::size_t keyed_by_absent_id = 0;
  for (const core::world::EntityType& type : graph.types) {
    ASSERT_EQ(type.key.size(), 1U) << type.name;
    if (type.field(type.key[0].field)) continue;
    EXPECT_EQ(type.key[0].field, "id") << type.name;
    ++keyed_by_absent_id;
  }
  EXPECT_LT(keyed_by_absent_id, 10U);
  for (const char* support_type : {"Query", "Mutation", "IssueConnection", "IssueEdge", "PageInfo"}) {
    EXPECT_EQ(graph.find(support_type), nullptr) << support_type;
  }

  // A connection with pagination and filter arguments, an interface of two entity types, and a scalar field whose
  // argument is not a pagination one.
  const core::world::FieldDef* issues = field_of(graph, "Repository", "issues");
  ASSERT_NE(issues, nullptr);
  const core::world::Relation* connection = issues->spec.relation();
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->target, "Issue");
  EXPECT_TRUE(connection->many);
  const auto* carrier = std::get_if<core::world::Carrier::Connection>(&connection->carrier.form);
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->shape.edge, "IssueEdge");
  EXPECT_EQ(carrier->shape.page_info, "PageInfo");

  const core::world::FieldDef* owner = field_of(graph, "Repository", "owner");
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(owner->spec.relation(), nullptr);
  EXPECT_EQ(owner->spec.relation()->members, (std::vector<std::string>{"Organization", "User"}));
  EXPECT_FALSE(owner->nullable);
  EXPECT_NE(field_of(graph, "User", "login"), nullptr);
  EXPECT_EQ(field_of(graph, "User", "avatarUrl"), nullptr);

  core::world::World world;
  const SchemaLoad load = unwrap(source::load_schema_with(text, path, world, false));
  EXPECT_EQ(load.entity_count, graph.types.size());
  EXPECT_TRUE(load.repaired.empty());
  EXPECT_EQ(world.entities().size(), graph.types.size());
}

}  // namespace
}  // namespace tarnwhisk::schemas
