/*
 * Checks the lookup from a file back to the collections whose text refers to it. One temporary
 * folder is scanned once and then queried by path. After a collection changes on disk, the index
 * is told with update before the next query.
 */
#include "server/named_files.h"

#include <filesystem>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::server {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<support::Path>;

TEST(NamedFiles, FindsTheCollectionsThatNameAFileOrAFolderAboveIt) {
  const TemporaryDirectory folder;
  const fs::path site = folder.write("site.yaml", R"(mocks:
- id: a
  match: GET /a
  response: { file: bodies/a.txt }
- id: b
  match: GET /b
  when: { machine: door }
  states: { open: { template_file: pages/open.html } }
world: { schemas: [../shared/schema.graphql] }
)");
  const fs::path other =
      folder.write("other.json", R"({"mocks": [{"id": "c", "response": {"file": "bodies/a.txt"}}]})");
  // Three more collections that the results below leave out: one disabled, one that does not
  // parse, and one in a subfolder, though its ../bodies/a.txt leads to the same file.
  folder.write("off.yaml", "enabled: false\nmocks: [{id: d, response: {file: bodies/a.txt}}]\n");
  folder.write("broken.yaml", "mocks: [");
  folder.write("deeper/inner.yaml", "mocks: [{id: e, response: {file: ../bodies/a.txt}}]\n");
  NamedFiles named = NamedFiles::scan(folder.path());

  // The order counts: other.json comes before site.yaml, although site.yaml was written first.
  EXPECT_EQ(named.naming(folder.path() / "bodies/a.txt"), (Paths{other, site}));
  EXPECT_EQ(named.naming(folder.path() / "bodies/../bodies/a.txt"), (Paths{other, site}));
  EXPECT_EQ(named.naming(folder.path() / "pages/open.html"), Paths{site});
  EXPECT_EQ(named.naming(folder.path() / "../shared/schema.graphql"), Paths{site});
  // A folder stands for every file below it, and only for those.
  EXPECT_EQ(named.naming(folder.path() / "bodies"), (Paths{other, site}));
  // A plain text prefix test would fail here, since "bod" begins "bodies/a.txt".
  EXPECT_EQ(named.naming(folder.path() / "bod"), Paths{});
  EXPECT_EQ(named.naming(folder.path() / "bodies.txt"), Paths{});
  EXPECT_EQ(named.naming(folder.path() / "site.yaml"), Paths{});

  // What a collection names follows its text, and a collection that is gone names nothing.
  unwrap(support::write_file(site, "mocks: [{id: a, response: {template_file: pages/a.html}}]\n"));
  named.update(site);
  EXPECT_EQ(named.naming(folder.path() / "bodies/a.txt"), Paths{other});
  EXPECT_EQ(named.naming(folder.path() / "pages"), Paths{site});
  fs::remove(other);
  // The path no longer exists, so this update drops its entry.
  named.update(other);
  EXPECT_EQ(named.naming(folder.path() / "bodies/a.txt"), Paths{});
}

}  // namespace
}  // namespace tarnwhisk::server
