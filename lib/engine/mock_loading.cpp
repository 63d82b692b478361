#include "engine/mock_loading.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/collection_file.h"
#include "config/har_loader.h"
#include "config/mock_compilation.h"
#include "core/world/world.h"
#include "engine/collection_machines.h"
#include "engine/collection_world.h"
#include "json/writer.h"
#include "record/record.h"
#include "runtime/blocking.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "runtime/turn_lock.h"
#include "schemas/load.h"
#include "schemas/parsed_schema.h"
#include "support/ascii.h"
#include "support/hash.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/unicode.h"
#include "template/engine.h"

namespace tarnwhisk::engine {
namespace {

// The files of a directory that loading reads, in listing order; script files and the rest are left behind.
struct DirectoryFiles {
  std::vector<support::Path> collections;
  std::vector<support::Path> recordings;
  std::vector<support::Path> schemas;
};

DirectoryFiles sort_by_kind(std::vector<support::Path> entries) {
  DirectoryFiles files;
  for (support::Path& entry : entries) {
    switch (kind_of(entry)) {
      case MockFileKind::Collection: files.collections.push_back(std::move(entry)); break;
      case MockFileKind::Har: files.recordings.push_back(std::move(entry)); break;
      case MockFileKind::Schema: files.schemas.push_back(std::move(entry)); break;
      case MockFileKind::Script:
      case MockFileKind::None: break;
    }
  }
  return files;
}

std::string source_text(const support::Path& path) { return support::to_valid_utf8(path.native()); }

// Whether the world section of the collection read from `directory` names the schema file of `identity`.
bool lists_schema(const config::MockCollectionConfig& collection, const support::Path& directory,
                  const std::string& identity) {
  return collection.world && std::ranges::any_of(collection.world->schemas, [&](const std::string& schema) {
           return support::file_identity(directory / schema).native() == identity;
         });
}

// Every body template compiles, or the collection adds nothing; other templates of a mock surface when they render.
Result<> check_body_templates(const std::vector<types::MockDefinition>& definitions) {
  for (const types::MockDefinition& definition : definitions) {
    const auto* body = std::get_if<types::BodySource::Template>(&definition.response.body.source);
    if (!body) continue;
    if (auto valid = templates::validate_template(body->text); !valid) {
      return fail("Mock '{}': Template validation failed: {}", definition.id, valid.error().display());
    }
  }
  return {};
}

// The origin of each streaming mock of the collection, by id: what its stream serves from, the mock as written over
// the collection's sections that it reads. Names and descriptions serve nothing, so an edit of them alone keeps the
// streams open.
support::StringMap<std::uint64_t> stream_origins(const config::MockCollectionConfig& collection) {
  support::StringMap<std::uint64_t> origins;
  const auto streams = [](const config::MockConfig& mock) { return mock.sse || mock.ws; };
  if (std::ranges::none_of(collection.mocks, streams)) return origins;
  const config::MockCollectionConfig surroundings{
      .vars = collection.vars, .world = collection.world, .machines = collection.machines};
  const std::uint64_t around = support::fnv1a64(json::to_string(record::to_value(surroundings)));
  for (const config::MockConfig& mock : collection.mocks) {
    if (!streams(mock)) continue;
    config::MockConfig served = mock;
    served.description.reset();
    origins[std::string(mock.id.view())] = support::fnv1a64(json::to_string(record::to_value(served)), around);
  }
  return origins;
}

// Registers every definition, in order; their number.
std::size_t add_all(MockRegistry& registry, std::vector<types::MockDefinition> definitions) {
  for (types::MockDefinition& definition : definitions) registry.add_mock(std::move(definition));
  return definitions.size();
}

// Whether loading the collection changes the process's machines or world.
bool has_sections(const config::MockCollectionConfig& collection) {
  return collection.machines.has_value() || collection.world.has_value();
}

// Whether the collection has mocks served from a schema, which answer from the world they were compiled against.
bool serves_schema(const config::MockCollectionConfig& collection) {
  return std::ranges::any_of(collection.mocks, [](const config::MockConfig& mock) { return mock.serve.has_value(); });
}

// Loads that change the world or the machines take turns, so that one that takes its sections back never takes back
// what another applied meanwhile.
runtime::TurnLock& sections_lock() {
  // Never destroyed: worker threads may still load while the process exits.
  static auto* const lock = new runtime::TurnLock();
  return *lock;
}

// The machine blocks of the collections, in their order.
std::vector<config::MachineMap> machine_blocks(
    const std::vector<std::pair<support::Path, config::MockCollectionConfig>>& collections) {
  std::vector<config::MachineMap> blocks;
  for (const auto& [path, collection] : collections) {
    if (collection.machines) blocks.push_back(*collection.machines);
  }
  return blocks;
}

// Applies the world section of every collection to `world`, then fills it from the schema files beside them; a section
// or schema file that does not apply is left out without a word. A schema that a world section names was read there
// already, with that section's leniency.
runtime::Task<> apply_world_sections(
    const std::vector<std::pair<support::Path, config::MockCollectionConfig>>& collections,
    const std::vector<support::Path>& schema_files, std::shared_ptr<core::world::World> world) {
  std::vector<std::string> read_by_sections;
  for (const auto& [path, collection] : collections) {
    if (co_await apply_collection_world(collection, path, world) && collection.world) {
      for (const std::string& schema : collection.world->schemas) {
        read_by_sections.push_back(support::file_identity(path.parent_path() / schema).native());
      }
    }
  }
  for (const support::Path& path : schema_files) {
    if (std::ranges::find(read_by_sections, support::file_identity(path).native()) != read_by_sections.end()) continue;
    (void)co_await schemas::source::load_schema_file(path, *world, false);
  }
}

using Read = Result<config::MockCollectionConfig>;

// Reads and parses every file at once on the blocking pool, or in place where there is none; the results come in the
// order of `paths`. A file whose reading was dropped, as in a shutdown, is left out.
runtime::Task<std::vector<std::pair<support::Path, Read>>> read_all(std::vector<support::Path> paths) {
  std::vector<runtime::OneshotReceiver<Read>> pending;
  pending.reserve(paths.size());
  for (const support::Path& path : paths) {
    auto channel = runtime::oneshot<Read>();
    auto job = std::make_shared<std::move_only_function<void()>>([path, reply = std::move(channel.first)]() mutable {
      std::move(reply).send(config::read_collection_file(path));
    });
    if (!runtime::submit_blocking([job] { (*job)(); }) && !runtime::on_worker_thread()) (*job)();
    pending.push_back(std::move(channel.second));
  }
  std::vector<std::pair<support::Path, Read>> results;
  for (std::size_t index = 0; index < paths.size(); ++index) {
    if (auto read = co_await pending[index].receive()) results.emplace_back(std::move(paths[index]), *std::move(read));
  }
  co_return results;
}

}  // namespace

bool is_openapi_document(const support::Path& path) {
  const std::string name = config::last_component(path);
  if (name.empty() || name == "." || name == ".." || !support::is_valid_utf8(name)) return false;
  static constexpr std::array<std::string_view, 3> kSuffixes{".openapi.yaml", ".openapi.yml", ".openapi.json"};
  return support::ends_with_any(support::to_ascii_lower(name), kSuffixes);
}

MockFileKind kind_of(const support::Path& path) {
  if (is_openapi_document(path)) return MockFileKind::Schema;
  const auto extension = config::file_extension(path);
  if (!extension) return MockFileKind::None;
  static constexpr std::array<std::string_view, 3> kCollections{"json", "yaml", "yml"};
  static constexpr std::array<std::string_view, 4> kScripts{"js", "ts", "mjs", "mts"};
  static constexpr std::array<std::string_view, 2> kSchemas{"gql", "graphql"};
  if (support::is_one_of(*extension, kCollections)) return MockFileKind::Collection;
  if (*extension == "har") return MockFileKind::Har;
  if (support::is_one_of(*extension, kScripts)) return MockFileKind::Script;
  if (support::is_one_of(*extension, kSchemas)) return MockFileKind::Schema;
  return MockFileKind::None;
}

runtime::Task<Result<std::size_t>> load_from_directory(MockRegistry registry, support::Path directory,
                                                       Declarations declarations) {
  std::error_code error;
  const auto status = std::filesystem::status(directory, error);
  if (error || !std::filesystem::exists(status)) co_return 0;
  if (!std::filesystem::is_directory(status)) co_return fail("{} is not a directory", directory.native());

  auto entries = co_await runtime::run_blocking([directory] { return support::read_directory(directory); });
  if (!entries) {
    const support::ListingFailure& failure = entries.error();
    if (failure.opened) co_return fail("Failed to read directory entry: {}", failure.error.text());
    co_return fail("Failed to read directory {}: {}", directory.native(), failure.error.text());
  }

  auto [collection_files, har_files, schema_files] = sort_by_kind(*std::move(entries));
  std::vector<std::pair<support::Path, config::MockCollectionConfig>> accepted;
  for (auto& [path, collection] : co_await read_all(std::move(collection_files))) {
    if (collection && collection->enabled) accepted.emplace_back(std::move(path), *std::move(collection));
  }
  const runtime::TurnLock::Turn turn = co_await sections_lock().take();
  // Every world section is applied, to a fork of the world, before any mock compiles, so that all of them see the
  // whole world. A collection whose mocks then fail to compile is left out without a word, and so are its sections:
  // the others apply again to a new fork, until every collection left compiles. Only then does the world take the
  // fork over, in one step, and are the machines declared, so that no request meets a world or a machine of a
  // collection that is left out.
  const std::shared_ptr<core::world::World> world = core::world::global_world();
  const bool changes_world = !schema_files.empty() || std::ranges::any_of(accepted, [](const auto& entry) {
    return entry.second.world.has_value();
  });
  std::shared_ptr<core::world::World> staged;
  std::vector<std::vector<types::MockDefinition>> compiled;
  for (;;) {
    staged = changes_world ? world->fork() : world;
    co_await apply_world_sections(accepted, schema_files, staged);
    compiled.clear();
    std::vector<std::pair<support::Path, config::MockCollectionConfig>> compiling;
    bool dropped_world = false;
    for (auto& [path, collection] : accepted) {
      auto definitions = co_await compile_collection(collection, path, staged);
      if (definitions) {
        compiled.push_back(*std::move(definitions));
        compiling.emplace_back(std::move(path), std::move(collection));
      } else {
        dropped_world |= collection.world.has_value();
      }
    }
    accepted = std::move(compiling);
    if (!dropped_world) break;
  }
  if (staged != world) {
    if (auto adopted = world->adopt(*staged); !adopted) co_return Failure(std::move(adopted).error());
    // Served mocks answer from the world they were compiled against: compiled again against the world itself. One
    // that fails now (a file changed meanwhile) is left out like any other.
    for (std::size_t index = 0; index < accepted.size(); ++index) {
      const auto& [path, collection] = accepted[index];
      if (!serves_schema(collection)) continue;
      auto definitions = co_await compile_collection(collection, path, world);
      compiled[index] = definitions ? *std::move(definitions) : std::vector<types::MockDefinition>{};
    }
  }
  publish_collection_machines(machine_blocks(accepted), declarations == Declarations::Forget);

  std::size_t registered = 0;
  for (std::vector<types::MockDefinition>& definitions : compiled)
    registered += add_all(registry, std::move(definitions));
  // One after another, so that which recording keeps an id both hold does not depend on which was read first.
  for (support::Path& path : har_files) {
    const auto count = co_await load_har_file(registry, std::move(path));
    if (count) registered += *count;
  }
  co_return registered;
}

runtime::Task<Result<std::size_t>> compile_har_file(const MockRegistry& registry, support::Path path,
                                                    std::function<void(types::MockDefinition)> take) {
  auto mocks = co_await runtime::run_blocking([path] { return config::HarLoader().load_from_file(path); });
  if (!mocks) co_return fail("Failed to load HAR file {}: {}", path.native(), mocks.error().display());

  const std::string source = source_text(path);
  const std::string file_name = support::to_valid_utf8(config::last_component(path));
  support::StringMap<bool> held_elsewhere;
  for (const SharedMock& mock : registry.get_all_mocks())
    held_elsewhere.emplace(mock->id.view(), mock->source != source);
  for (config::MockConfig& mock : *mocks) {
    if (const auto held = held_elsewhere.find(mock.id.view()); held != held_elsewhere.end() && held->second) {
      mock.id = types::SharedText(fmt::format("{}@{}", mock.id.view(), file_name));
    }
    auto definition = co_await config::into_mock_definition(std::move(mock));
    if (!definition) co_return fail("Failed to convert HAR entry to mock: {}", definition.error().display());
    definition->source = source;
    take(*std::move(definition));
  }
  co_return mocks->size();
}

runtime::Task<Result<std::size_t>> load_har_file(MockRegistry registry, support::Path path) {
  co_return co_await compile_har_file(registry, std::move(path), [registry](types::MockDefinition mock) mutable {
    registry.add_mock(std::move(mock));
  });
}

runtime::Task<Result<std::vector<types::MockDefinition>>> compile_collection_file(support::Path path) {
  auto collection = co_await config::collection_from_file(path);
  if (!collection) co_return fail("Failed to parse {}: {}", path.native(), collection.error().display());
  if (!collection->enabled) co_return std::vector<types::MockDefinition>{};
  std::optional<runtime::TurnLock::Turn> turn;
  if (has_sections(*collection)) turn.emplace(co_await sections_lock().take());
  // A world section is applied to a fork of the world and the mocks are compiled against it; the world takes the fork
  // over only once they compile, so that a load that fails is never seen.
  std::vector<config::MachineMap> machines;
  if (collection->machines) machines.push_back(*collection->machines);
  const std::shared_ptr<core::world::World> world = core::world::global_world();
  const std::shared_ptr<core::world::World> staged = collection->world ? world->fork() : world;
  if (auto applied = co_await apply_collection_world(*collection, path, staged); !applied) {
    co_return Failure(std::move(applied).error());
  }
  const bool rebind = staged != world && serves_schema(*collection);
  auto definitions = co_await compile_collection(rebind ? *collection : *std::move(collection), path, staged);
  if (!definitions) co_return definitions;
  if (staged != world) {
    const core::world::World::Checkpoint before = world->checkpoint();
    if (auto adopted = world->adopt(*staged); !adopted) co_return Failure(std::move(adopted).error());
    // Served mocks answer from the world they were compiled against: compiled again against the world itself.
    if (rebind) {
      definitions = co_await compile_collection(*std::move(collection), path, world);
      if (!definitions) {
        world->roll_back(before);
        co_return definitions;
      }
    }
  }
  // Declared once the mocks compile, so that a load that fails is never seen in a machine.
  publish_collection_machines(machines);
  co_return definitions;
}

runtime::Task<Result<std::size_t>> load_collection_file(MockRegistry registry, support::Path path) {
  auto definitions = co_await compile_collection_file(std::move(path));
  if (!definitions) co_return Failure(std::move(definitions).error());
  co_return add_all(registry, *std::move(definitions));
}

runtime::Task<Result<std::size_t>> register_collection(MockRegistry registry, config::MockCollectionConfig collection,
                                                       support::Path path) {
  auto definitions = co_await compile_collection(std::move(collection), path);
  if (!definitions) co_return Failure(std::move(definitions).error());
  co_return add_all(registry, *std::move(definitions));
}

runtime::Task<Result<std::vector<types::MockDefinition>>> compile_collection(
    config::MockCollectionConfig collection, const support::Path& path, std::shared_ptr<core::world::World> world) {
  std::optional<support::Path> directory;
  if (path.has_parent_path()) directory = path.parent_path();
  const support::StringMap<std::uint64_t> origins = stream_origins(collection);
  auto definitions = co_await config::into_mock_definitions(std::move(collection), std::move(directory), std::nullopt,
                                                            config::ServedMocks::NeedWorld, std::move(world));
  if (!definitions) co_return fail("Failed to convert mocks from {}: {}", path.native(), definitions.error().display());
  if (auto checked = check_body_templates(*definitions); !checked) co_return Failure(std::move(checked).error());
  const std::string source = source_text(path);
  for (types::MockDefinition& definition : *definitions) {
    definition.source = source;
    if (const auto origin = origins.find(definition.id.view()); origin != origins.end() && definition.streaming) {
      definition.origin = origin->second;
    }
  }
  co_return definitions;
}

runtime::Task<Result<std::size_t>> reload_schema_file(MockRegistry registry, support::Path path) {
  const support::Path directory = path.parent_path();
  // The collections beside the schema, read before the schema loads: they also tell how it was first read.
  std::vector<std::pair<support::Path, config::MockCollectionConfig>> serving;
  bool lenient = false;
  if (!directory.empty()) {
    auto listed = co_await runtime::run_blocking([directory] { return support::list_directory(directory); });
    std::vector<support::Path> candidates;
    if (listed) {
      for (support::Path& entry : *listed) {
        if (kind_of(entry) == MockFileKind::Collection) candidates.push_back(std::move(entry));
      }
    }
    const std::string schema_identity = support::file_identity(path).native();
    for (auto& [entry, collection] : co_await read_all(std::move(candidates))) {
      if (!collection || !collection->enabled) continue;
      if (collection->world && collection->world->lenient)
        lenient |= lists_schema(*collection, directory, schema_identity);
      if (serves_schema(*collection)) serving.emplace_back(std::move(entry), *std::move(collection));
    }
  }

  const runtime::TurnLock::Turn turn = co_await sections_lock().take();
  auto loaded = co_await schemas::source::load_schema_file(path, *core::world::global_world(), lenient);
  if (!loaded) co_return Failure(std::move(loaded).error());

  std::size_t registered = 0;
  for (auto& [entry, collection] : serving) {
    // Compiled before anything is removed, so that a collection that no longer compiles keeps its mocks.
    auto definitions = co_await compile_collection(std::move(collection), entry);
    if (!definitions) continue;
    registered += definitions->size();
    registry.replace_mocks(registry.get_mocks_by_source(source_text(entry)), *std::move(definitions));
  }
  co_return registered;
}

}  // namespace tarnwhisk::engine
