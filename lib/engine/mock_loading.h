// Filling a registry from the file system: a mocks directory, one collection file, or a collection already read.
// Every mock added carries the path it came from as its `source`, by which a reload finds a file's mocks again.

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/collection_config.h"
#include "core/world/world.h"
#include "engine/mock_registry.h"
#include "error/error.h"
#include "runtime/task.h"
#include "support/files.h"

namespace tarnwhisk::engine {

// Whether the file name ends with ".openapi.yaml", ".openapi.yml" or ".openapi.json", in any ASCII case. Opens no
// file.
bool is_openapi_document(const support::Path& path);

// What a file of a mocks directory holds, told from its name alone: a schema (GraphQL SDL "gql" or "graphql", or an
// OpenAPI document as `is_openapi_document` names it), a collection ("json", "yaml", "yml"), a HAR recording ("har"), a
// script that only JavaScript reads ("js", "ts", "mjs", "mts"), or none of these. Extensions compare case-sensitively.
enum class MockFileKind : std::uint8_t { Schema, Collection, Har, Script, None };
MockFileKind kind_of(const support::Path& path);

// Whether a directory load starts the process's machine declarations afresh, as a server loading its mocks does, or
// adds to them, as a look at a project must, so that it leaves the machines of running servers alone.
enum class Declarations : std::uint8_t { Forget, Keep };

// Loads the collection files directly inside `directory`, in byte order of their names, then its HAR recordings, and
// gives the number of mocks registered. The machines and world sections of every collection, and then the schema
// files of the directory (GraphQL SDL, and OpenAPI documents named "*.openapi.yaml", "*.openapi.yml" or
// "*.openapi.json"), reach the world before any mock is registered. A missing directory loads nothing; a file that
// cannot be read, parsed or compiled, and a disabled collection, are skipped without a word. Script files are never
// read.
runtime::Task<Result<std::size_t>> load_from_directory(MockRegistry registry, support::Path directory,
                                                       Declarations declarations = Declarations::Forget);

// The number of mocks registered; 0 for a disabled collection. The collection's machines join those declared. Fails
// with "Failed to parse {}: {}" around the reader's error, or as `register_collection` does.
runtime::Task<Result<std::size_t>> load_collection_file(MockRegistry registry, support::Path path);

// Compiles the HTTP and WebSocket mocks of a HAR recording, handing each to `take` as soon as it compiles, and gives
// their number. Ids are chosen against the mocks `registry` holds now, as `load_har_file` says.
runtime::Task<Result<std::size_t>> compile_har_file(const MockRegistry& registry, support::Path path,
                                                    std::function<void(types::MockDefinition)> take);

// Registers the HTTP and WebSocket mocks of a HAR recording, each as soon as it compiles, and gives their number. An
// id that a mock of another file already holds becomes "{id}@{file name}", so that two recordings in one directory
// keep each other's mocks. Fails with "Failed to load HAR file {}: {}" or "Failed to convert HAR entry to mock: {}";
// the mocks added before a failing entry stay.
runtime::Task<Result<std::size_t>> load_har_file(MockRegistry registry, support::Path path);

// What `load_collection_file` would register, compiled and carrying `path` as their source, without registering any.
// The collection's world section and its machines take effect once its mocks compile, each in one step.
runtime::Task<Result<std::vector<types::MockDefinition>>> compile_collection_file(support::Path path);

// Compiles the collection, with paths inside its mocks taken relative to the folder of `path`, and adds every
// definition, or none: fails with "Failed to convert mocks from {}: {}".
runtime::Task<Result<std::size_t>> register_collection(MockRegistry registry, config::MockCollectionConfig collection,
                                                       support::Path path);

// The definitions of a collection as `register_collection` adds them, each with `path` as its source, its served mocks
// answering from `world`; adds nothing. Fails with "Failed to convert mocks from {}: {}" or on a body template that
// does not compile.
runtime::Task<Result<std::vector<types::MockDefinition>>> compile_collection(
    config::MockCollectionConfig collection, const support::Path& path,
    std::shared_ptr<core::world::World> world = core::world::global_world());

// Loads a changed schema file into the world again, read as leniently as a collection beside it that lists it asks,
// then registers anew the enabled collections beside it that serve a schema, so that their operations follow the
// document. A collection is compiled before its old mocks are removed: one that no longer compiles keeps them. The
// number of mocks registered; fails, touching no collection, when the schema does not load.
runtime::Task<Result<std::size_t>> reload_schema_file(MockRegistry registry, support::Path path);

}  // namespace tarnwhisk::engine
