// Collection files on disk: which reader a file takes, by its extension and, for JSON, by a look at its content.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/collection_config.h"
#include "error/error.h"
#include "runtime/task.h"
#include "support/files.h"

namespace tarnwhisk::config {

enum class CollectionFormat : std::uint8_t { Yaml, Json, Har };

// The path's last named component, so that "a/b.yaml/" gives "b.yaml"; empty for a root.
std::string last_component(const support::Path& path);

// The extension of the path's last named component, after its last dot when that dot does not begin the name; none
// for ".", "..", a root, a name without such a dot, or an extension that is not UTF-8. A name ending in a dot has the
// empty extension. Compared as written: case matters.
std::optional<std::string> file_extension(const support::Path& path);

// Whether a JSON text is a HAR recording: its top-level object has a member `log`. A `"log":` deeper inside, such
// as in a response body, leaves it a collection.
bool is_har_text(std::string_view text);

// Fails with "File has no extension" or "Unsupported file format: {}".
Result<CollectionFormat> collection_format(const support::Path& path, std::string_view text);

// The HTTP entries of a strictly read HAR recording, converted with every switch on, as the collection "Mocks from
// HAR file". Recorded WebSocket messages are not read on this road.
Result<MockCollectionConfig> collection_from_har(std::string_view text);

// Reads a collection from the text of a YAML, JSON or HAR file; fails with the reader's `Yaml` or `Json`
// error.
Result<MockCollectionConfig> parse_collection(CollectionFormat format, std::string_view text);

// Reads the file, then judges its name: a missing file is an `Io` error whatever its extension. Blocks.
Result<MockCollectionConfig> read_collection_file(const support::Path& path);

// `read_collection_file` on the blocking pool.
runtime::Task<Result<MockCollectionConfig>> collection_from_file(support::Path path);

}  // namespace tarnwhisk::config
