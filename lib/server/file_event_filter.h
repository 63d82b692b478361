// Which changed paths count for hot reload: a test of the path text alone, without touching the file system.
//
// A filter is a plain value that never changes after it is built, so any thread may use its own copy.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/string_map.h"

namespace tarnwhisk::server {

struct IgnorePattern {
  enum class Kind : std::uint8_t { EndsWith, Contains, StartsWith };

  Kind kind;
  std::string text;  // Tested against the whole path, never the file name alone.
};

struct FileEventFilter {
  std::vector<IgnorePattern> ignore_patterns;  // The first that holds rejects.
  support::StringSet extensions;               // Without the dot, case-sensitive; empty accepts any extension.

  // A path passes when its extension is one of `extensions` and no ignore pattern holds for its text, where invalid
  // UTF-8 counts as U+FFFD.
  bool should_process(const support::Path& path) const;
};

// Every file that hot reload may have to follow, whatever its name: a collection may name a body file of any
// extension. Without editor leftovers and without anything under ".git" or "node_modules".
FileEventFilter hot_reload_filter();

}  // namespace tarnwhisk::server
