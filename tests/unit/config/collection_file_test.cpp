// Which reader a collection file takes, by its name and, for JSON, its top-level keys.

#include "config/collection_file.h"

#include <string>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// A leading dot belongs to the file name, so `.yaml` has no extension, while `b.` has an empty
// one; the two give different errors below. A trailing slash is ignored, and case is kept, which
// is why `JSON` is unsupported.
TEST(CollectionFile, ExtensionsAsWritten) {
  struct Case {
    std::string_view path;
    std::optional<std::string> extension;
  };
  for (const Case& c : {Case{"a/mocks.yaml", "yaml"}, Case{"a/.yaml", std::nullopt}, Case{"a/b.", ""},
                        Case{"a/b.yaml/", "yaml"}, Case{"a/..", std::nullopt}, Case{"/", std::nullopt},
                        Case{"a/.hidden.json", "json"}, Case{"a/b", std::nullopt}, Case{"mocks.JSON", "JSON"}}) {
    EXPECT_EQ(file_extension(c.path), c.extension) << c.path;
  }
  EXPECT_EQ(error_of(collection_format("mocks.JSON", "{}")), "Unsupported file format: JSON");
  EXPECT_EQ(error_of(collection_format("b.", "{}")), "Unsupported file format: ");
  EXPECT_EQ(error_of(collection_format(".yaml", "{}")), "File has no extension");
}

// Only a `log` key of the outermost object marks a HAR file. One nested in a mock's body, or the
// same characters inside a string value, must leave the file an ordinary collection.
TEST(CollectionFile, HarOnlyWithATopLevelLog) {
  EXPECT_TRUE(is_har_text(" \n{\"log\": {\"version\": \"1.2\"}}"));
  EXPECT_TRUE(is_har_text("{\"name\": \"x\", \"log\" : {}}"));
  EXPECT_FALSE(is_har_text(R"({"mocks": [{"id": "a", "response": {"json": {"log": 1}}}]})"));
  EXPECT_FALSE(is_har_text(R"({"mocks": [{"id": "a", "response": "\"log\":"}]})"));
  EXPECT_EQ(*collection_format("a.json", R"({"mocks": [], "x": {"log": []}})"), CollectionFormat::Json);
  EXPECT_EQ(*collection_format("a.json", R"({"log": {}})"), CollectionFormat::Har);
}

TEST(CollectionFile, ReadsFilesWithTheirReadersMessages) {
  const TemporaryDirectory folder;
  const auto yaml = folder.write("a.yml", "mocks:\n- id: x\n");
  const auto json = folder.write("a.json", R"({"mocks": [{"id": "y", "response": {"json": {"log": 1}}}]})");
  const auto bad = folder.write("bad.json", R"({"mocks": 5})");
  const auto bad_yaml = folder.write("bad.yaml", "mocks: [\n");
  EXPECT_EQ(unwrap(runtime::block_on(collection_from_file(yaml))).mocks.at(0).id, "x");
  EXPECT_EQ(unwrap(runtime::block_on(collection_from_file(json))).mocks.at(0).id, "y");
  // Takes the error without checking for one, so pass it only paths whose reading fails.
  const auto kind_of = [](const support::Path& path) {
    return runtime::block_on(collection_from_file(path)).error().kind();
  };
  EXPECT_EQ(error_of(runtime::block_on(collection_from_file(bad))),
            "invalid type: integer `5`, expected a sequence at line 1 column 11");
  EXPECT_EQ(kind_of(bad), ErrorKind::Json);
  EXPECT_EQ(kind_of(bad_yaml), ErrorKind::Yaml);
  // The name has an unsupported extension as well, yet the missing file is what gets reported: the
  // read comes before the choice of format.
  EXPECT_EQ(error_of(runtime::block_on(collection_from_file(folder.path() / "gone.txt"))),
            "No such file or directory (os error 2)");
  EXPECT_EQ(kind_of(folder.path() / "gone.txt"), ErrorKind::Io);
}

}  // namespace
}  // namespace tarnwhisk::config
