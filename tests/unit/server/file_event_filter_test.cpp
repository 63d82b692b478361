/*
 * Checks which paths a file event filter lets through, by extension and by ignore patterns. The
 * ready-made hot reload filter is tried on realistic paths, and two hand-built filters then
 * isolate each rule. Every refused path is one whose change would not reach a reload.
 */
#include "server/file_event_filter.h"

#include <string>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::server {
namespace {

TEST(FileEventFilter, HotReloadTakesEveryFileAndSkipsLeftoversAndToolFolders) {
  const FileEventFilter filter = hot_reload_filter();
  // A collection may name a body of any name, so none is left out for its extension.
  for (const std::string_view path :
       {"/srv/mocks/users.yaml", "/srv/mocks/a.yml", "/srv/mocks/b.json", "/srv/mocks/rec.har", "/srv/s.graphql",
        "/srv/mocks/bodies/greeting.txt", "/srv/mocks/page.html", "/srv/mocks/users.JSON", "/srv/mocks/users",
        "/srv/mocks/.#users.json", "/srv/mocks/git/x.json", "relative/users.json"}) {
    // A folder named git passes, since only .git with its dot is refused.
    EXPECT_TRUE(filter.should_process(path)) << path;
  }
  for (const std::string_view path :
       {"/srv/mocks/users.json.swp", "/srv/mocks/users.json~", "/srv/mocks/users.json.tmp", "/srv/mocks/.DS_Store",
        "/srv/mocks/node_modules/pkg/package.json", "/srv/mocks/.git/x.json", "/srv/mocks/page.html.swx"}) {
    EXPECT_FALSE(filter.should_process(path)) << path;
  }
  // Invalid bytes read as U+FFFD, and the patterns still see the rest.
  EXPECT_TRUE(filter.should_process(std::string("/srv/m\xff/users.json")));
  EXPECT_FALSE(filter.should_process(std::string("/srv/m\xff/.git/users.json")));
}

TEST(FileEventFilter, ExtensionsTakeOnlyTheirOwn) {
  const FileEventFilter filter{.extensions = {"json", "yaml"}};
  // A trailing slash does not hide the extension, so "/srv/api.json/" still counts as json.
  for (const std::string_view path : {"/srv/b.json", "/srv/a.yaml", "/srv/api.json/"}) {
    EXPECT_TRUE(filter.should_process(path)) << path;
  }
  // Case matters here, and a name that is only a leading dot and letters, like ".json", has no
  // extension.
  for (const std::string_view path :
       {"/srv/users.JSON", "/srv/.json", "/srv/users.", "/srv/users", "/srv/notes.txt", "/srv/..", "/", ""}) {
    EXPECT_FALSE(filter.should_process(path)) << path;
  }
  EXPECT_FALSE(filter.should_process(std::string("/srv/users.js\xffon")));
}

TEST(FileEventFilter, PatternsTestTheWholePathAndNoExtensionsAcceptsAnyName) {
  using enum IgnorePattern::Kind;
  // StartsWith looks at the start of the path, not of the file name: "/a/.#lock" begins with "/"
  // and passes, while the bare ".#lock" is refused. Likewise "/a/cache" passes because it lacks
  // the closing slash of "/cache/".
  const FileEventFilter filter{.ignore_patterns = {{StartsWith, ".#"}, {Contains, "/cache/"}, {EndsWith, ".bak"}}};
  EXPECT_TRUE(filter.should_process("/a/.#lock"));
  EXPECT_FALSE(filter.should_process(".#lock"));
  EXPECT_FALSE(filter.should_process("/a/cache/b"));
  EXPECT_FALSE(filter.should_process("/a/b.bak"));
  EXPECT_TRUE(filter.should_process("/a/Makefile"));
  EXPECT_TRUE(filter.should_process("/a/cache"));
}

}  // namespace
}  // namespace tarnwhisk::server
