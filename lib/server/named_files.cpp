/*
 * Keeps two maps that mirror each other: from a collection to the files it names, and from such a
 * file back to the collections. `scan` fills them by calling `update` on each directory entry, and
 * `update` forgets what the collection named before it reads it again. `naming` answers from the
 * second map alone, without reading any collection.
 */
#include "server/named_files.h"

#include <algorithm>
#include <utility>

#include "config/collection_file.h"
#include "engine/mock_loading.h"

namespace tarnwhisk::server {
namespace {

void add_named(const config::ResponseConfig& response, const support::Path& folder, std::vector<std::string>& to) {
  const auto* structured = std::get_if<config::StructuredResponse>(&response.form);
  if (structured == nullptr) return;
  for (const auto* named : {&structured->file, &structured->template_file}) {
    if (*named) to.push_back(support::file_identity(folder / **named).native());
  }
}

// The files that loading the collection at `path` reads besides it.
std::vector<std::string> files_named(const config::MockCollectionConfig& collection, const support::Path& path) {
  const support::Path folder = path.parent_path();
  std::vector<std::string> named;
  for (const config::MockConfig& mock : collection.mocks) {
    if (mock.response) add_named(*mock.response, folder, named);
    if (mock.states) {
      for (const auto& [state, response] : *mock.states) add_named(response, folder, named);
    }
  }
  if (collection.world) {
    for (const std::string& schema : collection.world->schemas)
      named.push_back(support::file_identity(folder / schema).native());
  }
  // Two mocks may name the same body. Each identity must stay in the list once: `forget` erases
  // the entry of a file that nobody names any more, and would not find it a second time.
  std::ranges::sort(named);
  const auto [first, last] = std::ranges::unique(named);
  named.erase(first, last);
  return named;
}

}  // namespace

NamedFiles NamedFiles::scan(const support::Path& directory) {
  NamedFiles files;
  auto listed = support::list_directory(directory);
  if (!listed) return files;
  for (const support::Path& entry : *listed) files.update(entry);
  return files;
}

void NamedFiles::update(const support::Path& path) {
  // Comes before the early returns, so a collection that is gone, disabled or broken loses its old
  // entries too.
  forget(path);
  if (engine::kind_of(path) != engine::MockFileKind::Collection) return;
  auto collection = config::read_collection_file(path);
  if (!collection || !collection->enabled) return;
  std::vector<std::string> named = files_named(*collection, path);
  if (named.empty()) return;
  // Fills `naming_` first, since the next line moves the list away.
  for (const std::string& identity : named) naming_[identity].push_back(path);
  named_by_.emplace(path, std::move(named));
}

void NamedFiles::forget(const support::Path& collection) {
  const auto found = named_by_.find(collection);
  if (found == named_by_.end()) return;
  for (const std::string& identity : found->second) {
    const auto entry = naming_.find(identity);
    std::erase(entry->second, collection);
    if (entry->second.empty()) naming_.erase(entry);
  }
  named_by_.erase(found);
}

std::vector<support::Path> NamedFiles::naming(const support::Path& path) const {
  const std::string identity = support::file_identity(path).native();
  std::vector<support::Path> collections;
  const auto take = [&](const std::vector<support::Path>& from) {
    collections.insert(collections.end(), from.begin(), from.end());
  };
  // Looked up apart from the range below, because other names can sort between a folder and its
  // contents.
  if (const auto exact = naming_.find(identity); exact != naming_.end()) take(exact->second);
  // The files below a folder sort together, between its name with a slash and its name with the next character.
  const auto below = naming_.lower_bound(identity + '/');
  // In ASCII '0' follows '/', so for "/m/bodies" the range runs from "/m/bodies/" up to
  // "/m/bodies0". It holds "/m/bodies/a.json", while "/m/bodies-old/a.json" and "/m/bodies.json"
  // sort before it.
  const auto end = naming_.lower_bound(identity + char('/' + 1));
  for (auto entry = below; entry != end; ++entry) take(entry->second);
  // A collection that names several files below the folder was taken once for each; sorting brings
  // the copies together for `unique`.
  std::ranges::sort(collections);
  const auto [first, last] = std::ranges::unique(collections);
  collections.erase(first, last);
  return collections;
}

}  // namespace tarnwhisk::server
