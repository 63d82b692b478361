#include "server/file_event_filter.h"

#include <string>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::server {
namespace {

TEST(FileEventFilter, HotReloadTakesMockFilesAndSkipsLeftoversAndToolFolders) {
  const FileEventFilter filter = hot_reload_filter();
  for (const std::string_view path :
       {"/srv/mocks/users.yaml", "/srv/mocks/a.yml", "/srv/mocks/b.json", "/srv/mocks/rec.har", "/srv/s.graphql",
        "/srv/s.gql", "/srv/s.graphqls", "/srv/mocks/.#users.json", "/srv/mocks/api.json/", "/srv/mocks/git/x.json",
        "relative/users.json"}) {
    EXPECT_TRUE(filter.should_process(path)) << path;
  }
  for (const std::string_view path :
       {"/srv/mocks/users.JSON", "/srv/mocks/.json", "/srv/mocks/users.json.swp", "/srv/mocks/users.json~",
        "/srv/mocks/users.json.tmp", "/srv/mocks/.DS_Store", "/srv/mocks/users.", "/srv/mocks/users",
        "/srv/mocks/notes.txt", "/srv/mocks/node_modules/pkg/package.json", "/srv/mocks/.git/x.json", "/srv/..", "/",
        ""}) {
    EXPECT_FALSE(filter.should_process(path)) << path;
  }
  EXPECT_FALSE(filter.should_process(std::string("/srv/mocks/users.js\xffon")));
  // Invalid bytes elsewhere in the path read as U+FFFD, and the patterns still see the rest.
  EXPECT_TRUE(filter.should_process(std::string("/srv/m\xff/users.json")));
  EXPECT_FALSE(filter.should_process(std::string("/srv/m\xff/.git/users.json")));
}

TEST(FileEventFilter, PatternsTestTheWholePathAndNoExtensionsAcceptsAnyName) {
  using enum IgnorePattern::Kind;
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
