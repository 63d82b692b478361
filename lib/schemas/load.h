// Loading one schema file into the world: the reader is chosen by the file's extension (GraphQL SDL, or an OpenAPI
// document in YAML or JSON), the document is read and its entity graph inferred, and both are handed to the world.
//
// Nothing before the hand-over touches the world, so a file that fails to read, parse or infer leaves it as it was. A
// file can also be read alone, for a caller that hands several to the world in one change.
// Loading takes no lock of its own; the world takes its own when the schema is added.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/world.h"
#include "error/error.h"
#include "runtime/task.h"
#include "schemas/entity_inference.h"
#include "schemas/operation_table.h"
#include "schemas/parsed_schema.h"
#include "support/files.h"

namespace tarnwhisk::schemas {

// What one loaded file gave. Nothing here is an error: the file's entity types are in the world.
struct SchemaLoad {
  // GraphQL descriptions that a lenient load repaired.
  std::vector<SdlDefect> repaired;
  // The OpenAPI reader's warnings, in the order found.
  std::vector<SpecDefect> warnings;
  // In byte order of the names.
  std::vector<Skipped> skipped;
  // Persisted writes that no longer fit the rebuilt world.
  std::vector<core::world::DeltaConflict> conflicts;
  // Entity types inferred from this file alone.
  std::uint64_t entity_count = 0;
};

namespace source {

// A schema file read and inferred, and what its load will report, before the world takes it.
struct SchemaRead {
  SchemaLoad load;
  core::world::World::SchemaSource source;
};

// Reads `text` as the schema file `path`: the path picks the reader, names the file in messages and is the schema's
// source name in the world.
Result<SchemaRead> read_schema_with(std::string_view text, const support::Path& path, bool lenient);
// The same for a file, read on the blocking pool.
runtime::Task<Result<SchemaRead>> read_schema_file(support::Path path, bool lenient);

// Reads the file on the blocking pool, then loads its text as `load_schema_with` does. `lenient` lets a GraphQL file
// whose one-line descriptions hold unescaped double quotes load after repair.
runtime::Task<Result<SchemaLoad>> load_schema_file(support::Path path, core::world::World& world, bool lenient);

// Loads `text` as the schema file `path`: the path picks the reader, names the file in messages and is the schema's
// source name in the world.
Result<SchemaLoad> load_schema_with(std::string_view text, const support::Path& path, core::world::World& world,
                                    bool lenient);

}  // namespace source

}  // namespace tarnwhisk::schemas
