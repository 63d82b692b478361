#include "server/hot_reload.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/mock_loading.h"
#include "runtime/blocking.h"
#include "runtime/runtime.h"
#include "server/file_watcher.h"
#include "server/named_files.h"
#include "support/string_map.h"
#include "support/unicode.h"

namespace tarnwhisk::server {
namespace {

// Sources are stored as UTF-8, with invalid bytes replaced, so identities compare in that form.
std::string identity_text(const support::Path& path) {
  return support::to_valid_utf8(support::file_identity(path).native());
}

// The identity of each mock source, found once: a burst that touches every file of a directory would otherwise resolve
// every source again for each file. A source names the file it named when its mocks were loaded.
class SourceIdentities {
 public:
  const std::string& of(const std::string& source) {
    auto [entry, inserted] = identities_.try_emplace(source);
    if (inserted) entry->second = identity_text(source);
    return entry->second;
  }

 private:
  support::StringMap<std::string> identities_;
};

// The ids of the mocks loaded from any of `paths`, found by the source text as given or by identity.
std::vector<std::string> ids_from_files(const engine::MockRegistry& registry, const std::vector<support::Path>& paths,
                                        SourceIdentities& identities) {
  support::StringMap<bool> wanted;
  for (const support::Path& path : paths) {
    wanted.emplace(support::to_valid_utf8(path.native()), true);
    wanted.emplace(identity_text(path), true);
  }
  std::vector<std::string> ids;
  for (const engine::SharedMock& mock : registry.get_all_mocks()) {
    if (!mock->source) continue;
    if (wanted.contains(*mock->source) || wanted.contains(identities.of(*mock->source)))
      ids.emplace_back(mock->id.view());
  }
  return ids;
}

std::vector<std::string> ids_from_file(const engine::MockRegistry& registry, const support::Path& path) {
  SourceIdentities identities;
  return ids_from_files(registry, {path}, identities);
}

// What a file gives when it is read again: its mocks, and the failure that ended the reading, if any. A file that does
// not load gives none, except that a recording keeps the entries before the one that failed; schema files, scripts
// and other files give none of their own.
struct Compiled {
  std::vector<types::MockDefinition> definitions;
  Result<> outcome;
};

runtime::Task<Compiled> compile_file(const engine::MockRegistry& registry, const support::Path& path) {
  Compiled compiled;
  switch (engine::kind_of(path)) {
    case engine::MockFileKind::Collection: {
      auto collection = co_await engine::compile_collection_file(path);
      if (collection)
        compiled.definitions = *std::move(collection);
      else
        compiled.outcome = Failure(std::move(collection).error());
      break;
    }
    case engine::MockFileKind::Har: {
      auto recording = co_await engine::compile_har_file(
          registry, path, [&compiled](types::MockDefinition mock) { compiled.definitions.push_back(std::move(mock)); });
      if (!recording) compiled.outcome = Failure(std::move(recording).error());
      break;
    }
    case engine::MockFileKind::Schema:
    case engine::MockFileKind::Script:
    case engine::MockFileKind::None: break;
  }
  co_return compiled;
}

// Whether `path` lies directly inside `directory`, where a load of the directory finds its files.
bool directly_inside(const support::Path& path, const support::Path& directory) {
  return path.parent_path().lexically_normal() == directory;
}

// What a load of the directory reads: its own files, and through its collections the files they name, wherever those
// are. Each event becomes the event of a file that a load takes, if any, and a change of every collection that names
// the file (or a file below it, for a folder), in its place. A schema directly inside the directory brings its
// collections back itself, and only once it loads. What a collection names is read again as it changes. It reads the
// file system, so it runs off the workers.
std::vector<FileEvent> loaded_events(const std::vector<FileEvent>& events, const support::Path& directory,
                                     NamedFiles& named) {
  // A file that a burst changes many times is read once.
  support::StringSet read;
  for (const FileEvent& event : events) {
    if (directly_inside(event.path, directory) && read.insert(event.path.native()).second) named.update(event.path);
  }
  std::vector<FileEvent> loaded;
  for (const FileEvent& event : events) {
    const engine::MockFileKind kind = engine::kind_of(event.path);
    if (directly_inside(event.path, directory) && kind != engine::MockFileKind::None) {
      loaded.push_back(event);
      if (kind == engine::MockFileKind::Schema) continue;
    }
    for (support::Path& collection : named.naming(event.path)) {
      if (collection != event.path) loaded.push_back({FileEvent::Kind::Modified, std::move(collection)});
    }
  }
  return loaded;
}

runtime::Task<std::vector<FileEvent>> as_loaded(std::vector<FileEvent> events, support::Path directory,
                                                std::shared_ptr<NamedFiles> named) {
  // Copies, since a task that is ended while it waits leaves the work running.
  co_return co_await runtime::run_blocking(
      [events = std::move(events), directory = std::move(directory), named = std::move(named)] {
        return loaded_events(events, directory, *named);
      });
}

// Applies a run of events as one registry change: each file is compiled again (or, removed, compiled to nothing), in
// the order of its last event, and the mocks of every file in the run give way to what they gave now. A schema file
// is reloaded on its own, after the events before it, since the collections that serve it are compiled against it. A
// recording opens a run of its own, since it renames the ids that the mocks registered before it already hold.
runtime::Task<> apply_file_events(engine::MockRegistry registry, std::vector<FileEvent> events,
                                  std::shared_ptr<SourceIdentities> identities) {
  std::vector<FileEvent> run;
  const auto flush = [&]() -> runtime::Task<> {
    if (run.empty()) co_return;
    std::vector<support::Path> paths;
    std::vector<types::MockDefinition> added;
    for (FileEvent& event : run) {
      if (event.kind != FileEvent::Kind::Removed) {
        for (types::MockDefinition& definition : (co_await compile_file(registry, event.path)).definitions) {
          added.push_back(std::move(definition));
        }
      }
      paths.push_back(std::move(event.path));
    }
    run.clear();
    // Copies, since a task that is ended while it waits leaves the work running.
    const std::vector<std::string> ids = co_await runtime::run_blocking(
        [registry, paths = std::move(paths), identities] { return ids_from_files(registry, paths, *identities); });
    registry.replace_mocks(ids, std::move(added));
  };
  for (FileEvent& event : events) {
    if (event.kind != FileEvent::Kind::Removed && engine::kind_of(event.path) == engine::MockFileKind::Schema) {
      co_await flush();
      co_await apply_file_event(registry, std::move(event));
      continue;
    }
    // A file changed twice in one run is read once, in the place of its last change.
    std::erase_if(run, [&](const FileEvent& earlier) { return earlier.path == event.path; });
    if (event.kind != FileEvent::Kind::Removed && engine::kind_of(event.path) == engine::MockFileKind::Har) {
      co_await flush();
    }
    run.push_back(std::move(event));
  }
  co_await flush();
}

runtime::Task<> reload_task(FileWatcher watcher, engine::MockRegistry registry, support::Path directory) {
  const auto identities = std::make_shared<SourceIdentities>();
  const auto named =
      co_await runtime::run_blocking([directory] { return std::make_shared<NamedFiles>(NamedFiles::scan(directory)); });
  while (std::optional<FileEvent> event = co_await watcher.next_event()) {
    std::vector<FileEvent> events{*std::move(event)};
    while (std::optional<FileEvent> queued = watcher.try_next_event()) events.push_back(*std::move(queued));
    co_await apply_file_events(registry, co_await as_loaded(std::move(events), directory, named), identities);
  }
}

// The form that event paths take: absolute, as the watcher reports them, normalised and without a trailing slash.
support::Path watched_form(const support::Path& directory) {
  std::error_code error;
  support::Path absolute = std::filesystem::absolute(directory, error).lexically_normal();
  if (!absolute.has_filename() && absolute.has_parent_path()) absolute = absolute.parent_path();
  return absolute;
}

}  // namespace

runtime::Task<Result<>> init_hot_reload(std::string directory, engine::MockRegistry registry) {
  const support::Path watched(std::move(directory));
  auto started = co_await runtime::run_blocking([path = watched]() -> Result<std::optional<FileWatcher>> {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::status(path, error)) || error) return std::nullopt;
    FileWatcher watcher = TRY(FileWatcher::create(hot_reload_filter()));
    TRY(watcher.watch(path));
    return watcher;
  });
  if (!started) co_return Failure(std::move(started).error());
  // A runtime that is going down drops the task, and with it the watcher.
  if (*started) runtime::spawn(reload_task(**std::move(started), std::move(registry), watched_form(watched)));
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
  switch (engine::kind_of(path)) {
    case engine::MockFileKind::Schema:
      // A schema file gives no mocks of its own; those that serve it are compiled again against the new document.
      co_await remove_file_mocks(registry, path);
      co_return co_await engine::reload_schema_file(std::move(registry), std::move(path));
    case engine::MockFileKind::Script:
    case engine::MockFileKind::None: co_await remove_file_mocks(std::move(registry), std::move(path)); co_return 0;
    case engine::MockFileKind::Collection:
    case engine::MockFileKind::Har: break;
  }
  Compiled compiled = co_await compile_file(registry, path);
  const std::vector<std::string> ids =
      co_await runtime::run_blocking([registry, path = std::move(path)] { return ids_from_file(registry, path); });
  const std::size_t count = compiled.definitions.size();
  registry.replace_mocks(ids, std::move(compiled.definitions));
  if (!compiled.outcome) co_return Failure(std::move(compiled.outcome).error());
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
