// Documents that others wrote, as packages ship them: small examples of every feature (circular ones among them) and
// a real API of many megabytes. Each reads, every GET of it becomes an operation, and inference gives a graph whose
// keys name fields of their types.

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "spec/entity_inference.h"
#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"

namespace tarnwhisk::spec {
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

}  // namespace
}  // namespace tarnwhisk::spec
