// Filling a registry from a directory or a file: what is taken, in which order, and what one bad file costs.

#include "engine/mock_loading.h"

#include <string>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::engine {
namespace {

std::vector<std::string> ids_in_order(const MockRegistry& registry) {
  std::vector<std::string> ids;
  for (const auto& mock : registry.get_all_mocks_in_registration_order()) ids.emplace_back(mock->id.view());
  return ids;
}

TEST(MockLoading, OpenApiNames) {
  for (const std::string_view name : {"API.OPENAPI.YAML", "a/pets.openapi.json", ".openapi.yml"}) {
    EXPECT_TRUE(is_openapi_document(name)) << name;
  }
  for (const std::string_view name : {"pets.yaml", "openapi.yaml", "a.openapi.yaml/", ""}) {
    EXPECT_FALSE(is_openapi_document(name)) << name;
  }
}

TEST(MockLoading, DirectoryTakesGoodCollectionsInNameOrder) {
  const TemporaryDirectory folder;
  folder.write("b.yaml", "mocks:\n- {id: b, match: GET /b, response: {file: body.txt}}\n");
  folder.write("body.txt", "bee");
  folder.write("a.json", R"({"mocks": [{"id": "a", "match": "GET /a", "response": {"json": {"log": 1}}}]})");
  folder.write("c.yml", "mocks:\n- {id: c, match: GET /c}\n- {id: broken}\n");
  folder.write("d.yaml", "enabled: false\nmocks:\n- {id: d, match: GET /d}\n");
  folder.write("e.yaml", "mocks: [\n");
  folder.write("f.JSON", R"({"mocks": [{"id": "f", "match": "GET /f"}]})");
  folder.write("script.js", "not read");
  folder.write("nested.yaml/inner.yaml", "mocks:\n- {id: nested, match: GET /n}\n");

  MockRegistry registry;
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path()))), 2u);
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"a", "b"}));
  const auto b = registry.get_all_mocks_in_registration_order().at(1);
  EXPECT_EQ(b->source, (folder.path() / "b.yaml").native());
  EXPECT_EQ(*std::get<types::BodySource::FileBytes>(b->response.body.source).bytes, "bee");
  EXPECT_EQ(registry.get_mocks_by_source((folder.path() / "b.yaml").native()), std::vector<std::string>{"b"});

  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path() / "missing"))), 0u);
  EXPECT_EQ(error_of(runtime::block_on(load_from_directory(registry, folder.path() / "body.txt"))),
            fmt::format("{} is not a directory", (folder.path() / "body.txt").native()));
}

TEST(MockLoading, CollectionFileReportsWhatWentWrong) {
  const TemporaryDirectory folder;
  MockRegistry registry;
  const auto load = [&](std::string_view name, std::string_view content) {
    return runtime::block_on(load_collection_file(registry, folder.write(name, content)));
  };
  EXPECT_EQ(unwrap(load("ok.yaml", "mocks:\n- {id: x, match: GET /x}\n- {id: y, match: GET /y}\n")), 2u);
  EXPECT_EQ(unwrap(load("off.yaml", "enabled: false\nmocks: [{id: z}]\n")), 0u);
  const std::string bad = (folder.path() / "bad.yaml").native();
  EXPECT_EQ(error_of(load("bad.yaml", "mocks:\n- {id: q, priority: x}\n")),
            fmt::format("Failed to parse {}: mocks[0].priority: invalid type: string \"x\", expected u32 at line 2 "
                        "column 21",
                        bad));
  const std::string convert = (folder.path() / "convert.yaml").native();
  EXPECT_EQ(error_of(load("convert.yaml", "mocks:\n- {id: p, match: GET /p}\n- {id: q}\n")),
            fmt::format("Failed to convert mocks from {}: Missing 'match' configuration", convert));
  EXPECT_EQ(error_of(load("mocks.txt", "")),
            fmt::format("Failed to parse {}: Unsupported file format: txt", (folder.path() / "mocks.txt").native()));
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace tarnwhisk::engine
