#include "server/hot_reload.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "engine/mock_loading.h"
#include "runtime/blocking.h"
#include "runtime/runtime.h"
#include "server/file_watcher.h"
#include "support/string_map.h"
#include "support/unicode.h"

namespace tarnwhisk::server {
namespace {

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
  // The new mocks are compiled before the old ones go, and take their place in one change, so a request never finds
  // a file half registered. An edit that does not load leaves the file without mocks until one that does; a recording
  // that fails at an entry keeps those before it.
  std::vector<types::MockDefinition> definitions;
  Result<> compiled;
  switch (engine::kind_of(path)) {
    case engine::MockFileKind::Collection: {
      auto collection = co_await engine::compile_collection_file(path);
      if (collection)
        definitions = *std::move(collection);
      else
        compiled = Failure(std::move(collection).error());
      break;
    }
    case engine::MockFileKind::Har: {
      auto recording = co_await engine::compile_har_file(
          registry, path, [&definitions](types::MockDefinition mock) { definitions.push_back(std::move(mock)); });
      if (!recording) compiled = Failure(std::move(recording).error());
      break;
    }
    case engine::MockFileKind::Schema:
      // A schema file gives no mocks of its own; those that serve it are compiled again against the new document.
      co_await remove_file_mocks(registry, path);
      co_return co_await engine::reload_schema_file(std::move(registry), std::move(path));
    case engine::MockFileKind::Script:
    case engine::MockFileKind::None: co_await remove_file_mocks(std::move(registry), std::move(path)); co_return 0;
  }
  const std::vector<std::string> ids =
      co_await runtime::run_blocking([registry, path = std::move(path)] { return ids_from_file(registry, path); });
  const std::size_t count = definitions.size();
  registry.replace_mocks(ids, std::move(definitions));
  if (!compiled) co_return Failure(std::move(compiled).error());
  co_return count;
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
