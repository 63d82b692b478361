// Filling a registry from a directory or a file: what is taken, in which order, and what one bad file costs.

#include "engine/mock_loading.h"

#include <future>
#include <string>

#include "core/machines.h"
#include "runtime/block_on.h"
#include "runtime/runtime.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::engine {
namespace {

// Registration order shows the order of loading, which a lookup by id would hide.
std::vector<std::string> ids_in_order(const MockRegistry& registry) {
  std::vector<std::string> ids;
  for (const auto& mock : registry.get_all_mocks_in_registration_order()) ids.emplace_back(mock->id.view());
  return ids;
}

TEST(MockLoading, OpenApiNames) {
  // Letter case, leading directories and a trailing slash do not matter, and nothing need stand
  // before ".openapi". A plain "openapi.yaml" lacks that dot and is refused below.
  for (const std::string_view name : {"API.OPENAPI.YAML", "a/pets.openapi.json", ".openapi.yml", "a.openapi.yaml/"}) {
    EXPECT_TRUE(is_openapi_document(name)) << name;
  }
  for (const std::string_view name : {"pets.yaml", "openapi.yaml", "a/..", "/", ""}) {
    EXPECT_FALSE(is_openapi_document(name)) << name;
  }
}

TEST(MockLoading, DirectoryTakesGoodCollectionsInNameOrder) {
  const TemporaryDirectory folder;
  // Written before a.json, so that the order expected below can't come from the order of writing.
  folder.write("b.yaml", "mocks:\n- {id: b, match: GET /b, response: {file: body.txt}}\n");
  folder.write("body.txt", "bee");
  folder.write("a.json", R"({"mocks": [{"id": "a", "match": "GET /a", "response": {"json": {"log": 1}}}]})");
  // The second mock has no match, and this costs the whole file: the good mock c is not loaded
  // either.
  folder.write("c.yml", "mocks:\n- {id: c, match: GET /c}\n- {id: broken}\n");
  folder.write("d.yaml", "enabled: false\nmocks:\n- {id: d, match: GET /d}\n");
  folder.write("e.yaml", "mocks: [\n");
  // An extension in capitals is not taken, although the content is a good collection.
  folder.write("f.JSON", R"({"mocks": [{"id": "f", "match": "GET /f"}]})");
  folder.write("script.js", "not read");
  // A directory whose name looks like a collection; neither it nor the file inside is loaded.
  folder.write("nested.yaml/inner.yaml", "mocks:\n- {id: nested, match: GET /n}\n");

  MockRegistry registry;
  // Only a.json and b.yaml count, with one mock each. The bad files lower the number but do not
  // make the load fail.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path()))), 2u);
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"a", "b"}));
  const auto b = registry.get_all_mocks_in_registration_order().at(1);
  EXPECT_EQ(b->source, (folder.path() / "b.yaml").native());
  // The relative file name was resolved against the collection's directory, and the content was
  // read during the load.
  EXPECT_EQ(*std::get<types::BodySource::FileBytes>(b->response.body.source).bytes, "bee");
  EXPECT_EQ(registry.get_mocks_by_source((folder.path() / "b.yaml").native()), std::vector<std::string>{"b"});

  // A directory that does not exist is an empty load, whereas a path that exists but is no
  // directory is an error.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path() / "missing"))), 0u);
  EXPECT_EQ(error_of(runtime::block_on(load_from_directory(registry, folder.path() / "body.txt"))),
            fmt::format("{} is not a directory", (folder.path() / "body.txt").native()));
}

TEST(MockLoading, DirectoryOnAWorkerReadsOnTheBlockingPool) {
  const TemporaryDirectory folder;
  for (int index = 0; index < 8; ++index) {
    folder.write(fmt::format("m{}.yaml", index), fmt::format("mocks:\n- {{id: m{0}, match: GET /{0}}}\n", index));
  }
  const auto runtime = unwrap(runtime::Runtime::start(2));
  MockRegistry registry;
  std::promise<Result<std::size_t>> loaded;
  // The lambda captures nothing and takes all it needs as parameters, which live in the
  // coroutine's frame; captures would die with the lambda object while the task still ran. The
  // promise goes by reference, and the wait on its future below keeps it alive until the result is
  // set.
  runtime->spawn(
      [](MockRegistry target, support::Path path, std::promise<Result<std::size_t>>& done) -> runtime::Task<> {
        done.set_value(co_await load_from_directory(std::move(target), std::move(path)));
      }(registry, folder.path(), loaded));
  EXPECT_EQ(unwrap(loaded.get_future().get()), 8u);
  // The task was given a copy of the registry, yet its mocks show up here: copies share one state.
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7"}));
}

TEST(MockLoading, CollectionFileReportsWhatWentWrong) {
  const TemporaryDirectory folder;
  MockRegistry registry;
  // Every call loads into the same registry, so the check at the end sees whatever a failed load
  // left behind.
  const auto load = [&](std::string_view name, std::string_view content) {
    return runtime::block_on(load_collection_file(registry, folder.write(name, content)));
  };
  EXPECT_EQ(unwrap(load("ok.yaml", "mocks:\n- {id: x, match: GET /x}\n- {id: y, match: GET /y}\n")), 2u);
  // The mock z has no match, which would be an error in an enabled collection; a disabled one
  // gives zero before that matters.
  EXPECT_EQ(unwrap(load("off.yaml", "enabled: false\nmocks: [{id: z}]\n")), 0u);
  const std::string bad = (folder.path() / "bad.yaml").native();
  // The place is counted from one: in the second line of the file, the x after "priority: " is
  // character 21.
  EXPECT_EQ(error_of(load("bad.yaml", "mocks:\n- {id: q, priority: x}\n")),
            fmt::format("Failed to parse {}: mocks[0].priority: invalid type: string \"x\", expected u32 at line 2 "
                        "column 21",
                        bad));
  const std::string convert = (folder.path() / "convert.yaml").native();
  // The mock p is good but is not stored, because q in the same file fails.
  EXPECT_EQ(error_of(load("convert.yaml", "mocks:\n- {id: p, match: GET /p}\n- {id: q}\n")),
            fmt::format("Failed to convert mocks from {}: Missing 'match' configuration", convert));
  // The template of t is fine; the message names u, whose filter is unknown, and neither mock is
  // stored.
  const auto template_error =
      error_of(load("template.yaml",
                    "mocks:\n- {id: t, match: GET /t, response: {template: ok}}\n"
                    "- {id: u, match: GET /u, response: {template: '{{ x | no_such_filter }}'}}\n"));
  EXPECT_TRUE(template_error.starts_with("Mock 'u': Template validation failed: Template ")) << template_error;
  EXPECT_EQ(error_of(load("mocks.txt", "")),
            fmt::format("Failed to parse {}: Unsupported file format: txt", (folder.path() / "mocks.txt").native()));
  // Just the mocks of ok.yaml: every failed load left the registry as it was.
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"x", "y"}));
}

TEST(MockLoading, DeclaresTheMachinesOfEveryCollection) {
  const TemporaryDirectory folder;
  // Only door is good: lonely has a single state, and lamp's flip leads to lit, which is none of
  // its states.
  folder.write("a.yaml", R"(
machines:
  door: {states: [{name: shut, on: {open: open}}, {name: open}]}
  lonely: {states: [{name: only}]}
  lamp: {states: [{name: off, on: {flip: lit}}, {name: on}]}
mocks:
- {id: flip, match: GET /door, fire: {machine: door, event: open}}
)");
  // The machine itself has two states like "earlier" below, so it is the disabled collection that
  // keeps it out.
  folder.write("b.yaml", "enabled: false\nmachines: {gate: {states: [{name: a}, {name: b}]}}\n");
  // These declarations belong to the whole process and outlive the test's registry, so what one
  // load declares is still there for the next.
  const std::shared_ptr<core::Machines>& machines = core::global_machines();
  const auto declared = [&](std::string_view name) { return machines->get(name) != nullptr; };
  machines->declare("earlier", {.states = {{.name = "a"}, {.name = "b"}}});

  MockRegistry registry;
  // With Keep, what was declared before stays. The result is 1 because it counts mocks, not
  // machines.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path(), Declarations::Keep))), 1u);
  EXPECT_TRUE(declared("earlier"));
  EXPECT_TRUE(declared("door"));
  // Machines that do not build are left out, and their sibling is not.
  EXPECT_FALSE(declared("lonely"));
  EXPECT_FALSE(declared("lamp"));
  EXPECT_FALSE(declared("gate"));

  // Without Keep, the load replaces the declarations: "earlier" goes, and door is declared again
  // from a.yaml.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path()))), 1u);
  EXPECT_FALSE(declared("earlier"));
  EXPECT_TRUE(declared("door"));
  // A missing directory changes nothing, but one with nothing to load starts the declarations afresh.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path() / "missing"))), 0u);
  EXPECT_TRUE(declared("door"));
  // `write` returns the path of the file, so its parent is a directory that exists but holds
  // nothing to load.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.write("empty/x.txt", "").parent_path()))),
            0u);
  EXPECT_FALSE(declared("door"));

  // One collection file adds to what is declared.
  machines->declare("earlier", {.states = {{.name = "a"}, {.name = "b"}}});
  EXPECT_EQ(unwrap(runtime::block_on(load_collection_file(registry, folder.path() / "a.yaml"))), 1u);
  EXPECT_TRUE(declared("earlier"));
  EXPECT_TRUE(declared("door"));
  // A disabled collection declares nothing.
  EXPECT_EQ(unwrap(runtime::block_on(load_collection_file(registry, folder.path() / "b.yaml"))), 0u);
  EXPECT_FALSE(declared("gate"));
}

// A recording of GET /{path} answered with `body`, and of one socket.
std::string recording(std::string_view path, std::string_view body) {
  // Doubled braces come out as single ones; only the two plain pairs are filled, with the path and
  // the body.
  return fmt::format(R"({{"log": {{"version": "1.2", "creator": {{"name": "t"}}, "entries": [
    {{"request": {{"method": "GET", "url": "http://h/{}"}}, "response": {{"status": 200, "content": {{"text": "{}"}}}}}},
    {{"request": {{"method": "GET", "url": "ws://h/s"}}, "response": {{"status": 101}},
     "_webSocketMessages": [{{"type": "receive", "time": 1, "opcode": 1, "data": "hi"}}]}}]}}}})",
                     path, body);
}

TEST(MockLoading, HarFilesKeepEachOthersIds) {
  const TemporaryDirectory folder;
  folder.write("a.har", recording("a", "A"));
  folder.write("b.har", recording("b", "B"));
  folder.write("c.json", recording("c", "C"));
  folder.write("d.har", "{");

  MockRegistry registry;
  // One mock from c.json, two each from a.har and b.har, none from the broken d.har.
  EXPECT_EQ(unwrap(runtime::block_on(load_from_directory(registry, folder.path()))), 5u);
  // The collection c.json goes in before the .har files and takes the plain har-entry-1, so a.har
  // has to add its file name to that id. As c.json gives no socket mock, har-ws-1 is still free
  // for a.har, and b.har then finds both taken.
  EXPECT_EQ(ids_in_order(registry), (std::vector<std::string>{"har-entry-1", "har-entry-1@a.har", "har-ws-1",
                                                              "har-entry-1@b.har", "har-ws-1@b.har"}));
  EXPECT_EQ(registry.get_mocks_by_source((folder.path() / "c.json").native()), std::vector<std::string>{"har-entry-1"});

  // Loading a file again replaces its own mocks under their own ids.
  EXPECT_EQ(unwrap(runtime::block_on(load_har_file(registry, folder.path() / "b.har"))), 2u);
  // Still five: the two mocks of b.har took the places of their earlier selves instead of getting
  // further ids.
  EXPECT_EQ(registry.mock_count(), 5u);
  EXPECT_THAT(error_of(runtime::block_on(load_har_file(registry, folder.path() / "d.har"))),
              testing::StartsWith(fmt::format("Failed to load HAR file {}: ", (folder.path() / "d.har").native())));
  // As a collection, a recording gives its HTTP mocks only.
  EXPECT_EQ(unwrap(runtime::block_on(load_collection_file(registry, folder.path() / "a.har"))), 1u);
}

}  // namespace
}  // namespace tarnwhisk::engine
