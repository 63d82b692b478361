// Whole files and directories. These calls block, so keep them off the runtime's workers.
//
// Failures are `Io` errors that do not name the path: "No such file or directory (os error 2)".

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::support {

using Path = std::filesystem::path;

// A file of more than 1 GiB is refused, as is an endless one; a pipe without a writer reads as empty.
Result<std::string> read_file(const Path& path);

// The same, for a file that must be UTF-8.
Result<std::string> read_text_file(const Path& path);

// Creates or truncates the file.
Result<> write_file(const Path& path, std::string_view bytes);

// Writes a temporary file beside the real one (links followed, mode kept) and renames it, so that a failure or a
// crash leaves the old content or the new.
Result<> replace_file(const Path& path, std::string_view bytes);

Result<> create_directories(const Path& path);

// The entries one level down, in byte order of their names.
Result<std::vector<Path>> list_directory(const Path& path);

// Why a listing failed: the directory did not open, or it opened and one of its entries could not be read.
struct ListingFailure {
  bool opened;
  TarnwhiskError error;
};

// `list_directory`, telling the two failures apart.
std::expected<std::vector<Path>, ListingFailure> read_directory(const Path& path);

// These follow links, and are false on any error.
bool path_exists(const Path& path);
bool is_file(const Path& path);
bool is_dir(const Path& path);

// The extension without its dot, as written; empty when there is none.
std::string extension_of(const Path& path);

// One spelling for each directory entry: its canonical folder and its own name. It works for a file that is gone.
Path file_identity(const Path& path);

}  // namespace tarnwhisk::support
