// Hot reload over a real folder: edits on disk, and the registry that follows them.

#include "server/hot_reload.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/mock_loading.h"
#include "engine/mock_matcher.h"
#include "runtime/block_on.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"
#include "tests/unit/server/watching.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::server {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::string>;

// Runs the reload on a runtime of its own against a real folder, and watches its effect through
// the registry. Tests call load for the first mocks where they need them, then start, then edit
// files and wait with has_ids.
class HotReload : public ::testing::Test {
 protected:
  // Starts the reload on the runtime's threads and waits for the outcome of its setup, which comes
  // back over a oneshot channel. Returning the Result lets tests check a failed start as well as a
  // good one.
  Result<> start(std::string directory) {
    auto [sender, receiver] = runtime::oneshot<Result<>>();
    // The values are passed as parameters, not captured: a coroutine keeps its parameters in its
    // frame, while the lambda object itself is gone once this statement ends. The registry is
    // handed over as a copy, and later checks on the fixture's own registry see the reload's
    // changes, so copies share their mocks.
    runtime_->spawn([](std::string directory, engine::MockRegistry registry,
                       runtime::OneshotSender<Result<>> out) -> runtime::Task<> {
      std::move(out).send(co_await init_hot_reload(std::move(directory), std::move(registry)));
    }(std::move(directory), registry, std::move(sender)));
    EXPECT_TRUE(eventually([&] { return receiver.is_settled(); }));
    // If nothing was sent, the caller gets an error in place of the missing result.
    return runtime::block_on(receiver.receive()).value_or(fail("the reload never started"));
  }

  void load(const fs::path& directory) { unwrap(runtime::block_on(engine::load_from_directory(registry, directory))); }

  Ids ids() const {
    Ids ids;
    for (const auto& mock : registry.get_all_mocks()) ids.emplace_back(mock->id.view());
    // Sorted so that comparisons do not depend on the order in which files were loaded. Expected
    // lists must be sorted as well.
    std::ranges::sort(ids);
    return ids;
  }

  bool has_ids(const Ids& wanted) {
    // Compares the whole list, so a mock that should have gone holds the match back just as a
    // missing one does.
    return eventually([&] { return ids() == wanted; });
  }

  const TemporaryDirectory folder;
  const TemporaryDirectory outside;
  engine::MockRegistry registry;
  // Declared last and so destroyed first, while the registry and the folders that its tasks work
  // with still exist.
  std::shared_ptr<runtime::Runtime> runtime_ = unwrap(runtime::Runtime::start(2));
};

// Writes one GET mock for each id, with the id as its path too: "a" gives "- {id: a, match: GET
// /a}". The doubled braces are fmt's escape for single ones.
std::string collection(std::initializer_list<std::string_view> ids) {
  std::string text = "mocks:\n";
  for (const std::string_view id : ids) text += fmt::format("- {{id: {0}, match: GET /{0}}}\n", id);
  return text;
}

TEST_F(HotReload, FollowsEditsRenamesAndDeletions) {
  const fs::path users = folder.write("users.yaml", collection({"a", "b"}));
  load(folder.path());
  unwrap(start(folder.path()));

  // The file's mocks are replaced as a set: a stays, b goes because the new text lacks it, and c
  // is added.
  unwrap(support::write_file(users, collection({"a", "c"})));
  EXPECT_TRUE(has_ids({"a", "c"}));
  const fs::path orders = folder.write("orders.json", R"({"mocks": [{"id": "o", "match": "GET /o"}]})");
  EXPECT_TRUE(has_ids({"a", "c", "o"}));
  // A file moved out reaches the watcher as a modification of a path that no longer exists, and
  // its mocks must go all the same.
  fs::rename(orders, outside.path() / "orders.json");
  EXPECT_TRUE(has_ids({"a", "c"}));
  fs::rename(outside.write("arriving.yml", collection({"r"})), folder.path() / "arriving.yml");
  EXPECT_TRUE(has_ids({"a", "c", "r"}));
  fs::remove(users);
  EXPECT_TRUE(has_ids({"r"}));

  // A name the reload does not take, then one it does: the first has come and gone by the time the second loads.
  folder.write("ignored.YAML", collection({"ignored"}));
  folder.write("ignored.yaml~", collection({"backup"}));
  // Kinds that pass but that this build cannot load change nothing, and neither does a recording that is no HAR.
  folder.write("schema.graphql", "type Query { a: Int }");
  folder.write("recording.har", R"({"log": {"entries": []}})");
  folder.write("marker.yaml", collection({"marker"}));
  EXPECT_TRUE(has_ids({"marker", "r"}));

  // The watch reaches every folder below, but serves what a load takes: one level. Once the later file is in, the
  // nested one has been seen.
  folder.write("deeper/still/nested.yaml", collection({"nested"}));
  folder.write("later.yaml", collection({"later"}));
  EXPECT_TRUE(has_ids({"later", "marker", "r"}));
}

// Gives a minimal HAR recording with a single GET entry, so that each file would by itself yield
// the id har-entry-1.
std::string recording(std::string_view path) {
  return fmt::format(R"({{"log": {{"creator": {{}}, "entries": [{{"request": {{"method": "GET", "url": "/{}"}},
                     "response": {{"status": 200}}}}]}}}})",
                     path);
}

TEST_F(HotReload, RecordingsLoadBesideEachOther) {
  unwrap(start(folder.path()));
  const fs::path first = folder.write("first.har", recording("a"));
  EXPECT_TRUE(has_ids({"har-entry-1"}));
  folder.write("second.har", recording("b"));
  // Both files yield the same id, so the later one gets its file name appended and the mocks of
  // the first are not replaced.
  EXPECT_TRUE(has_ids({"har-entry-1", "har-entry-1@second.har"}));
  unwrap(support::write_file(first, recording("c")));
  // Asks by source file, since the edit does not change the list of ids. The first file keeps the
  // plain id: its own earlier entry does not count as a clash.
  EXPECT_TRUE(eventually([&] { return registry.get_mocks_by_source(first.native()) == Ids{"har-entry-1"}; }));
  fs::remove(first);
  // The second recording keeps its suffixed id even though the plain one is free again.
  EXPECT_TRUE(has_ids({"har-entry-1@second.har"}));
}

TEST_F(HotReload, ABrokenEditLosesTheFileMocksUntilOneLoads) {
  const fs::path users = folder.write("users.yaml", collection({"a", "b"}));
  folder.write("other.yaml", collection({"x"}));
  load(folder.path());
  unwrap(start(folder.path()));

  // Events are handled in order, so once the marker is in, the broken edit has been seen.
  unwrap(support::write_file(users, "mocks: [\n"));
  folder.write("marker.yaml", collection({"m"}));
  EXPECT_TRUE(has_ids({"m", "x"}));
  unwrap(support::write_file(users, collection({"a"})));
  EXPECT_TRUE(has_ids({"a", "m", "x"}));
  // A disabled collection parses well but contributes no mocks, so a disappears just as after a
  // broken edit.
  unwrap(support::write_file(users, "enabled: false\n" + collection({"a"})));
  EXPECT_TRUE(has_ids({"m", "x"}));
  unwrap(support::write_file(users, collection({"a", "b"})));
  EXPECT_TRUE(has_ids({"a", "b", "m", "x"}));
}

TEST_F(HotReload, RecognisesMocksLoadedFromARelativeFolder) {
  const fs::path users = folder.write("mocks/users.yaml", collection({"a"}));
  const fs::path orders = folder.write("mocks/orders.yaml", collection({"o"}));
  // The working directory belongs to the whole process, so it is put back when the test ends, even
  // if an assertion returns early. The member before is initialised ahead of the constructor's
  // body and so still records the old directory.
  struct WorkingDirectory {
    const fs::path before = fs::current_path();
    explicit WorkingDirectory(const fs::path& path) { fs::current_path(path); }
    ~WorkingDirectory() { fs::current_path(before); }
  } const working_directory(folder.path());
  load("mocks");
  // Confirms the premise: the source was recorded as a relative path starting with "mocks". The
  // reload is then started with another spelling, "./mocks/", and must still match its events to
  // the sources already recorded.
  ASSERT_EQ(registry.get_all_mocks().at(0)->source.value().front(), 'm');
  unwrap(start("./mocks/"));

  fs::remove(users);
  EXPECT_TRUE(has_ids({"o"}));
  fs::rename(orders, outside.path() / "orders.yaml");
  EXPECT_TRUE(has_ids({}));
}

TEST_F(HotReload, AnEditedMockNoLongerAnswersOnItsOldUrl) {
  const auto file = [](std::string_view url) {
    // Mocks passed over for their method alone leave the answer to the path, so that it is remembered.
    std::string text = "mocks:\n";
    for (int decoy = 0; decoy < 5; ++decoy) text += fmt::format("- {{id: d{}, match: POST {}}}\n", decoy, url);
    return text + fmt::format("- {{id: last, match: GET {}}}\n", url);
  };
  const fs::path path = folder.write("mocks.yaml", file("/items/*"));
  load(folder.path());
  // Created before the reload starts and kept throughout, so any answer it has remembered must
  // give way when the registry changes.
  const engine::MockMatcher matcher(registry);
  const auto answer = [&](std::string_view path) -> std::string {
    const types::Method method = types::Method::get();
    const types::HeaderMap headers;
    const auto found = matcher.find_match_excluding({method, path, std::nullopt, headers, std::nullopt});
    return found ? std::string(found->mock->id.view()) : "none";
  };
  // Asked twice, the answer is remembered.
  EXPECT_EQ(answer("/items/1"), "last");
  EXPECT_EQ(answer("/items/1"), "last");
  unwrap(start(folder.path()));

  unwrap(support::write_file(path, file("/other/*")));
  // Waits for the new URL first. Once that answers, the edited file has loaded, and the old URL
  // can be checked without polling.
  EXPECT_TRUE(eventually([&] { return answer("/other/1") == "last"; }));
  EXPECT_EQ(answer("/items/1"), "none");
}

TEST_F(HotReload, AMissingFolderLeavesReloadOffAndAFileFailsIt) {
  const int threads = watcher_threads();
  // A missing folder is not an error: start succeeds, but no watcher thread is left running.
  unwrap(start(folder.path() / "missing"));
  EXPECT_EQ(watcher_threads(), threads);
  const fs::path file = folder.write("mocks.yaml", "");
  // A path that exists but is a file does fail, with the watcher's own message, and must leave no
  // thread behind either.
  EXPECT_EQ(error_of(start(file)),
            fmt::format("Failed to watch path: {}: Not a directory (os error 20)", file.native()));
  EXPECT_EQ(watcher_threads(), threads);
  unwrap(start(folder.path()));
  EXPECT_EQ(watcher_threads(), threads + 1);
}

TEST_F(HotReload, StopsWithTheRuntimeWhileEventsArePending) {
  const int threads = watcher_threads();
  unwrap(start(folder.path()));
  ASSERT_EQ(watcher_threads(), threads + 1);
  // Produces a burst of events whose reloads are likely still under way when the runtime is told
  // to stop.
  for (int index = 0; index < 300; ++index) folder.write(fmt::format("m{}.yaml", index), collection({"m"}));
  const auto began = std::chrono::steady_clock::now();
  runtime_->shut_down(std::chrono::seconds(2));
  // Shutting down may take up to two seconds, so ending within one shows that the reload stopped
  // by itself and did not run into the limit.
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  EXPECT_EQ(watcher_threads(), threads);
}

}  // namespace
}  // namespace tarnwhisk::server
