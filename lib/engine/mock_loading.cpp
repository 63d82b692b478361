#include "engine/mock_loading.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/collection_file.h"
#include "config/mock_compilation.h"
#include "runtime/blocking.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::engine {
namespace {

enum class FileKind : std::uint8_t { Schema, Collection, Har, Script, None };

FileKind kind_of(const support::Path& path) {
  if (is_openapi_document(path)) return FileKind::Schema;
  const auto extension = config::file_extension(path);
  if (!extension) return FileKind::None;
  static constexpr std::array<std::string_view, 3> kCollections{"json", "yaml", "yml"};
  static constexpr std::array<std::string_view, 4> kScripts{"js", "ts", "mjs", "mts"};
  static constexpr std::array<std::string_view, 2> kSchemas{"gql", "graphql"};
  if (support::is_one_of(*extension, kCollections)) return FileKind::Collection;
  if (*extension == "har") return FileKind::Har;
  if (support::is_one_of(*extension, kScripts)) return FileKind::Script;
  if (support::is_one_of(*extension, kSchemas)) return FileKind::Schema;
  return FileKind::None;
}

std::string source_text(const support::Path& path) { return support::to_valid_utf8(path.native()); }

}  // namespace

bool is_openapi_document(const support::Path& path) {
  const std::string name = path.filename().native();
  if (name.empty() || name == "." || name == ".." || !support::is_valid_utf8(name)) return false;
  static constexpr std::array<std::string_view, 3> kSuffixes{".openapi.yaml", ".openapi.yml", ".openapi.json"};
  return support::ends_with_any(support::to_ascii_lower(name), kSuffixes);
}

runtime::Task<Result<std::size_t>> load_from_directory(MockRegistry registry, support::Path directory) {
  std::error_code error;
  const auto status = std::filesystem::status(directory, error);
  if (error || !std::filesystem::exists(status)) co_return 0;
  if (!std::filesystem::is_directory(status)) co_return fail("{} is not a directory", directory.native());

  auto entries = co_await runtime::run_blocking([directory] { return support::list_directory(directory); });
  if (!entries) co_return fail("Failed to read directory {}: {}", directory.native(), entries.error().text());

  std::vector<std::pair<support::Path, config::MockCollectionConfig>> accepted;
  for (const support::Path& entry : *entries) {
    if (kind_of(entry) != FileKind::Collection) continue;
    auto collection = co_await config::collection_from_file(entry);
    if (collection && collection->enabled) accepted.emplace_back(entry, *std::move(collection));
  }

  std::size_t registered = 0;
  for (auto& [path, collection] : accepted) {
    const auto count = co_await register_collection(registry, std::move(collection), path);
    if (count) registered += *count;
  }
  co_return registered;
}

runtime::Task<Result<std::size_t>> load_collection_file(MockRegistry registry, support::Path path) {
  auto collection = co_await config::collection_from_file(path);
  if (!collection) co_return fail("Failed to parse {}: {}", path.native(), collection.error().display());
  if (!collection->enabled) co_return 0;
  co_return co_await register_collection(std::move(registry), *std::move(collection), std::move(path));
}

runtime::Task<Result<std::size_t>> register_collection(MockRegistry registry, config::MockCollectionConfig collection,
                                                       support::Path path) {
  std::optional<support::Path> directory;
  if (path.has_parent_path()) directory = path.parent_path();
  auto definitions = co_await config::into_mock_definitions(std::move(collection), std::move(directory));
  if (!definitions) co_return fail("Failed to convert mocks from {}: {}", path.native(), definitions.error().display());
  const std::string source = source_text(path);
  for (types::MockDefinition& definition : *definitions) {
    definition.source = source;
    registry.add_mock(std::move(definition));
  }
  co_return definitions->size();
}

}  // namespace tarnwhisk::engine
