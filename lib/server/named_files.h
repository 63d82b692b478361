// The files that the collections of a watched directory read besides themselves (the `file` and `template_file`
// bodies of their mocks and states, the schemas of their world sections), and for each such file the collections
// that name it, so that a change of one finds the collections to load again without reading the directory.
//
// Files are known by `support::file_identity`, which also names a file that is gone. A plain value, used by one task
// at a time; the reads of `scan` and `update` block.

#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/files.h"

namespace tarnwhisk::server {

class NamedFiles {
 public:
  // Reads every collection directly inside `directory`.
  static NamedFiles scan(const support::Path& directory);

  // Reads the collection at `path` again: what it names now takes the place of what it named. A file that is gone,
  // is no collection, does not read or is disabled names nothing.
  void update(const support::Path& path);

  // The collections that name the file at `path`, or any file below it when it is a folder, in the order of their
  // paths.
  std::vector<support::Path> naming(const support::Path& path) const;

 private:
  // By collection, the identities it names; and by identity, the collections that name it.
  std::map<support::Path, std::vector<std::string>> named_by_;
  std::map<std::string, std::vector<support::Path>, std::less<>> naming_;

  void forget(const support::Path& collection);
};

}  // namespace tarnwhisk::server
