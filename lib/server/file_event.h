// A change under a watched directory, as hot reload sees it: a file was created, changed or renamed, or removed.

#pragma once

#include <cstdint>

#include "support/files.h"

namespace tarnwhisk::server {

struct FileEvent {
  // Both halves of a rename are `Modified`: the old name and the new one.
  enum class Kind : std::uint8_t { Created, Modified, Removed };

  Kind kind;
  support::Path path;  // Absolute, as the watch reported it; links in it are kept.

  bool operator==(const FileEvent&) const = default;
};

}  // namespace tarnwhisk::server
