#include "server/hot_reload.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "config/collection_file.h"
#include "engine/mock_loading.h"
#include "runtime/blocking.h"
#include "runtime/runtime.h"
#include "server/file_watcher.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::server {
namespace {

enum class FileKind : std::uint8_t { Collection, Har, Schema, Unknown };

FileKind kind_of(const support::Path& path) {
  if (engine::is_openapi_document(path)) return FileKind::Schema;
  const std::optional<std::string> extension = config::file_extension(path);
  if (!extension) return FileKind::Unknown;
  static constexpr std::array<std::string_view, 3> kCollections{"json", "yaml", "yml"};
  static constexpr std::array<std::string_view, 3> kSchemas{"gql", "graphql", "graphqls"};
  if (support::is_one_of(*extension, kCollections)) return FileKind::Collection;
  if (*extension == "har") return FileKind::Har;
  if (support::is_one_of(*extension, kSchemas)) return FileKind::Schema;
  return FileKind::Unknown;
}

// Sources are stored as UTF-8, with invalid bytes replaced, so identities compare in that form.
std::string identity_text(const support::Path& path) {
  return support::to_valid_utf8(support::file_identity(path).native());
}

// Reads the file system, once for each distinct source.
std::vector<std::string> ids_from_file(const engine::MockRegistry& registry, const support::Path& path) {
  const std::string identity = identity_text(path);
  support::StringMap<bool> same_file;
  std::vector<std::string> ids;
  for (const engine::SharedMock& mock : registry.get_all_mocks()) {
    if (!mock->source) continue;
    auto [entry, inserted] = same_file.try_emplace(*mock->source);
    if (inserted) entry->second = *mock->source == path.native() || identity_text(*mock->source) == identity;
    if (entry->second) ids.emplace_back(mock->id.view());
  }
  return ids;
}

runtime::Task<> reload_task(FileWatcher watcher, engine::MockRegistry registry) {
  while (std::optional<FileEvent> event = co_await watcher.next_event()) {
    co_await apply_file_event(registry, *std::move(event));
  }
}

}  // namespace

runtime::Task<Result<>> init_hot_reload(std::string directory, engine::MockRegistry registry) {
  auto started = co_await runtime::run_blocking(
      [path = support::Path(std::move(directory))]() -> Result<std::optional<FileWatcher>> {
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) return std::nullopt;
        FileWatcher watcher = TRY(FileWatcher::create(hot_reload_filter()));
        TRY(watcher.watch(path));
        return watcher;
      });
  if (!started) co_return Failure(std::move(started).error());
  // A runtime that is going down drops the task, and with it the watcher.
  if (*started) runtime::spawn(reload_task(**std::move(started), std::move(registry)));
  co_return Result<>{};
}

runtime::Task<> apply_file_event(engine::MockRegistry registry, FileEvent event) {
  if (event.kind == FileEvent::Kind::Removed) {
    co_await remove_file_mocks(std::move(registry), std::move(event.path));
  } else {
    (void)co_await reload_file(std::move(registry), std::move(event.path));
  }
}

runtime::Task<Result<std::size_t>> reload_file(engine::MockRegistry registry, support::Path path) {
  co_await remove_file_mocks(registry, path);
  switch (kind_of(path)) {
    case FileKind::Collection: co_return co_await engine::load_collection_file(std::move(registry), std::move(path));
    case FileKind::Har: co_return co_await engine::load_har_file(std::move(registry), std::move(path));
    case FileKind::Schema: co_return co_await engine::reload_schema_file(std::move(registry), std::move(path));
    case FileKind::Unknown: break;
  }
  co_return 0;
}

runtime::Task<std::size_t> remove_file_mocks(engine::MockRegistry registry, support::Path path) {
  // Copies, since a task that is ended while it waits leaves the work running.
  const std::vector<std::string> ids =
      co_await runtime::run_blocking([registry, path = std::move(path)] { return ids_from_file(registry, path); });
  std::size_t removed = 0;
  for (const std::string& id : ids) removed += registry.remove_mock(id) ? 1 : 0;
  co_return removed;
}

}  // namespace tarnwhisk::server
