// Real changes in a temporary folder, and the events they give.

#include "server/file_watcher.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "runtime/block_on.h"
#include "tests/unit/server/watching.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::server {
namespace {

namespace fs = std::filesystem;
using enum FileEvent::Kind;

// Couples a temporary folder with a running watcher on it and collects the events received. Tests
// change files through folder, then wait with saw or take one path's history with events_of.
class Watched {
 public:
  Watched() : watcher_(unwrap(FileWatcher::create(hot_reload_filter()))) { unwrap(watcher_.watch(folder.path())); }

  // Waits for `wanted` among the events, and gives every event taken on the way.
  bool saw(const FileEvent& wanted) {
    // Polls, because events arrive some time after the change on disk. Each try empties the queue
    // into seen before searching it, so events that arrive ahead of the wanted one are kept for
    // later checks.
    return eventually([&] {
      while (auto event = watcher_.try_next_event()) seen.push_back(*std::move(event));
      return std::ranges::find(seen, wanted) != seen.end();
    });
  }

  // The events of `path`, once a marker written last has come through.
  std::vector<FileEvent> events_of(const fs::path& path) {
    // The marker is changed after whatever the test did, so once its events are in, earlier
    // changes have been reported as well. That lets an empty result mean that no event came,
    // without a fixed sleep. Removing it again lets the next call create it afresh.
    const fs::path marker = folder.write("marker.yaml", "");
    EXPECT_TRUE(saw({Created, marker}));
    fs::remove(marker);
    EXPECT_TRUE(saw({Removed, marker}));
    std::vector<FileEvent> found;
    std::ranges::copy_if(seen, std::back_inserter(found), [&](const FileEvent& event) { return event.path == path; });
    // Forgets the events of other paths as well, so each call reports only what happened since the
    // one before.
    seen.clear();
    return found;
  }

  FileWatcher& watcher() { return watcher_; }

  // Declared before the watcher, so it is created first and is deleted only after the watcher has
  // gone.
  const TemporaryDirectory folder;
  // Grows until events_of clears it, so saw can also match an event taken by an earlier call.
  std::vector<FileEvent> seen;

 private:
  FileWatcher watcher_;
};

TEST(FileWatcher, ReportsCreateModifyRenameAndDeleteOfAcceptedFiles) {
  Watched watched;
  const fs::path file = watched.folder.write("users.yaml", "a");
  EXPECT_TRUE(watched.saw({Created, file}));
  unwrap(support::write_file(file, "b"));
  EXPECT_TRUE(watched.saw({Modified, file}));

  // A rename counts as a modification of both the old and the new path, not as a removal and a
  // creation.
  const fs::path renamed = watched.folder.path() / "people.yaml";
  fs::rename(file, renamed);
  EXPECT_TRUE(watched.saw({Modified, file}));
  EXPECT_TRUE(watched.saw({Modified, renamed}));
  fs::remove(renamed);
  EXPECT_TRUE(watched.saw({Removed, renamed}));

  // Only reading a file changes nothing.
  const fs::path read = watched.folder.write("read.json", "{}");
  // Called for its side effect: it takes the events of the file's creation out of the way, so that
  // the next call shows only what reading caused.
  watched.events_of(read);
  (void)unwrap(support::read_file(read));
  EXPECT_EQ(watched.events_of(read), std::vector<FileEvent>{});
}

TEST(FileWatcher, RenamesInAndOutOfTheTreeAreModifications) {
  const TemporaryDirectory outside;
  Watched watched;
  const fs::path arriving = outside.write("in.json", "{}");
  const fs::path inside = watched.folder.path() / "in.json";
  // The move gives a file that is new to the folder, yet it is reported as Modified, not Created.
  fs::rename(arriving, inside);
  EXPECT_TRUE(watched.saw({Modified, inside}));
  fs::rename(inside, outside.path() / "out.json");
  // saw left the arrival in seen, so the list holds two equal events: one for the move in, one for
  // the move out.
  EXPECT_EQ(watched.events_of(inside), (std::vector<FileEvent>{{Modified, inside}, {Modified, inside}}));
}

TEST(FileWatcher, SkipsWhatItsFilterRefuses) {
  Watched watched;
  // Two names are refused for their endings and two for a folder on their path. The last two also
  // create folders, which must not bring in events for the files inside.
  for (const char* name : {"a.yaml.swp", "notes.txt~", "node_modules/p/package.json", ".git/HEAD"}) {
    const fs::path path = watched.folder.write(name, "x");
    EXPECT_EQ(watched.events_of(path), std::vector<FileEvent>{}) << name;
  }
}

TEST(FileWatcher, WatchesNewDirectoriesAndWhatWasWrittenBeforeTheWatchTookHold) {
  Watched watched;
  // Written at once, before the watcher has heard of the folder.
  const fs::path early = watched.folder.write("api/v1/early.yaml", "a");
  EXPECT_TRUE(watched.saw({Created, early}));
  const fs::path later = watched.folder.write("api/v1/later.yaml", "b");
  EXPECT_TRUE(watched.saw({Created, later}));

  // A folder moved in is watched under its new name, and one moved out no longer reports.
  const TemporaryDirectory outside;
  // The parent path is the folder pack itself, so the rename below moves the whole folder with its
  // file already inside.
  const fs::path moved_in = outside.write("pack/in.json", "{}").parent_path();
  fs::rename(moved_in, watched.folder.path() / "pack");
  EXPECT_TRUE(watched.saw({Created, watched.folder.path() / "pack/in.json"}));
  fs::rename(watched.folder.path() / "api", outside.path() / "api");
  // Takes away the events that the move itself caused. The write that follows goes to the folder's
  // new place, and must not be reported under its old path.
  watched.events_of(early);
  unwrap(support::write_file(outside.path() / "api/v1/early.yaml", "c"));
  EXPECT_EQ(watched.events_of(early), std::vector<FileEvent>{});
  EXPECT_TRUE(watched.seen.empty());
  const fs::path renamed = watched.folder.path() / "renamed/in.json";
  fs::rename(watched.folder.path() / "pack", watched.folder.path() / "renamed");
  // The write proves that the watch follows the folder to its new name: the event must carry
  // "renamed/in.json", not "pack/in.json".
  unwrap(support::write_file(renamed, "[]"));
  EXPECT_TRUE(watched.saw({Modified, renamed}));
}

TEST(FileWatcher, OutlivesItsDirectoryAndWatchesOneThatTakesItsPlace) {
  Watched watched;
  const fs::path file = watched.folder.write("sub/a.yaml", "a");
  EXPECT_TRUE(watched.saw({Created, file}));
  // Removes the watched folder itself and not just its contents. The write below creates it anew
  // at the same path, without a second call to watch.
  fs::remove_all(watched.folder.path());
  EXPECT_TRUE(watched.saw({Removed, file}));
  const fs::path back = watched.folder.write("b.yaml", "b");
  EXPECT_TRUE(watched.saw({Created, back}));
  unwrap(support::write_file(back, "c"));
  EXPECT_TRUE(watched.saw({Modified, back}));

  // The same when the folder is moved away and another one is moved in.
  const TemporaryDirectory spare;
  const fs::path moved = spare.path() / "old";
  fs::rename(watched.folder.path(), moved);
  const fs::path replacement = spare.write("new/c.yaml", "c").parent_path();
  fs::rename(replacement, watched.folder.path());
  EXPECT_TRUE(watched.saw({Created, watched.folder.path() / "c.yaml"}));
  // The file in the folder that was moved away is written first, so the wait for c.yaml leaves
  // time for a stray event from it to show up.
  unwrap(support::write_file(moved / "b.yaml", "d"));
  unwrap(support::write_file(watched.folder.path() / "c.yaml", "e"));
  EXPECT_TRUE(watched.saw({Modified, watched.folder.path() / "c.yaml"}));
  EXPECT_EQ(std::ranges::count(watched.seen, FileEvent{Modified, moved / "b.yaml"}), 0);
}

TEST(FileWatcher, WatchingFailsWithThePathAndEndsItsThreadWhenDropped) {
  // Taken before the watcher exists, so the checks compare differences and do not depend on how
  // many watcher threads already run.
  const int before = watcher_threads();
  {
    FileWatcher watcher = unwrap(FileWatcher::create(hot_reload_filter()));
    EXPECT_EQ(watcher_threads(), before + 1);
    const TemporaryDirectory folder;
    // The message has to carry the path as it was given together with the system's error. A
    // missing path and a path to a file fail differently, and a relative path keeps its trailing
    // slash.
    EXPECT_EQ(error_of(watcher.watch(folder.path() / "missing")),
              fmt::format("Failed to watch path: {}: No such file or directory (os error 2)",
                          (folder.path() / "missing").native()));
    EXPECT_EQ(
        error_of(watcher.watch(folder.write("file.yaml", ""))),
        fmt::format("Failed to watch path: {}: Not a directory (os error 20)", (folder.path() / "file.yaml").native()));
    EXPECT_EQ(error_of(watcher.watch("missing/folder/")),
              "Failed to watch path: missing/folder/: No such file or directory (os error 2)");
    // The same watcher still accepts a good folder after three failed attempts.
    unwrap(watcher.watch(folder.path()));
    // Nobody takes these events, so the watcher is dropped with work still pending.
    for (int index = 0; index < 200; ++index) folder.write(fmt::format("f{}.json", index), "{}");
  }
  // Compared at once, without polling, so the thread must have ended by the time the destructor
  // returns.
  EXPECT_EQ(watcher_threads(), before);
}

}  // namespace
}  // namespace tarnwhisk::server
