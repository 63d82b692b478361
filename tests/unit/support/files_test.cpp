/*
 * Exercises the file helpers against a real file system. Each test makes its own
 * TemporaryDirectory, whose write() returns the path of the file it wrote, and then reads,
 * replaces, lists or resolves paths below it. Results are either unwrapped and compared or checked
 * for the exact error text. Where a replacement is tested, a listing of the directory afterwards
 * shows whether anything extra was left behind.
 */
#include "support/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(Files, ReadsWhatWasWritten) {
  const TemporaryDirectory directory;
  // write() also has to make the missing parent "a", which is_dir checks below. The two bytes c3
  // a9 form one valid UTF-8 character, so the text reader accepts them too.
  const Path file = directory.write("a/b.json", "{\"\xc3\xa9\":1}");
  EXPECT_EQ(unwrap(read_file(file)), "{\"\xc3\xa9\":1}");
  EXPECT_EQ(unwrap(read_text_file(file)), "{\"\xc3\xa9\":1}");
  EXPECT_EQ(unwrap(read_file(directory.write("empty", ""))), "");
  EXPECT_TRUE(is_file(file));
  EXPECT_TRUE(is_dir(file.parent_path()));
  EXPECT_TRUE(path_exists(file));
  EXPECT_FALSE(path_exists(directory.path() / "missing"));
}

TEST(Files, FailuresReadAsSystemErrorsWithoutThePath) {
  const TemporaryDirectory directory;
  // The lone byte e9 starts a UTF-8 sequence that never finishes, so the text reader refuses it.
  // The NUL case passes the length 3, because a bare literal would end at the NUL and name just
  // "a".
  const std::pair<Result<std::string>, std::string_view> cases[] = {
      {read_file(directory.path() / "missing"), "No such file or directory (os error 2)"},
      {read_file(directory.path()), "Is a directory (os error 21)"},
      {read_text_file(directory.write("latin1", "caf\xe9")), "stream did not contain valid UTF-8"},
      {read_file(std::string("a\0b", 3)), "file name contained an unexpected NUL byte"},
  };
  for (const auto& [result, error] : cases) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Io);
    EXPECT_EQ(result.error().display(), error);
  }
  EXPECT_EQ(error_of(list_directory(directory.path() / "missing")), "No such file or directory (os error 2)");
  // A directory that never opened is told apart from an entry that could not be read.
  const auto unopened = read_directory(directory.path() / "missing");
  ASSERT_FALSE(unopened);
  EXPECT_FALSE(unopened.error().opened);
}

TEST(Files, ReplaceKeepsTheModeAndLeavesNoTemporaryFile) {
  const TemporaryDirectory directory;
  const Path file = directory.write("f.yaml", "old");
  // 0640 differs from the 0644 that a new file commonly gets, so a replacement that lost the old
  // mode would show.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  unwrap(replace_file(file, "new"));
  EXPECT_EQ(unwrap(read_file(file)), "new");
  struct stat status{};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(status.st_mode & 0777, 0640);
  // A target that does not exist yet is created. The listing must then hold exactly two names, so
  // a leftover temporary file would be a third.
  unwrap(replace_file(directory.path() / "fresh", "x"));
  EXPECT_EQ(unwrap(list_directory(directory.path())),
            (std::vector<Path>{directory.path() / "f.yaml", directory.path() / "fresh"}));
}

TEST(Files, ReplaceGoesThroughLinksAndAFailureLeavesEverythingAsItWas) {
  const TemporaryDirectory directory;
  const Path file = directory.write("f.yaml", "old");
  const Path link = directory.path() / "link.yaml";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  unwrap(replace_file(link, "new"));
  struct stat status{};
  // lstat describes the link itself, where stat would follow it. Had the link been replaced by a
  // plain file, S_ISLNK would fail and the target would still read "old".
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(unwrap(read_file(file)), "new");

  // parent_path() turns the file's path into that of the directory busy.yaml, which cannot be
  // replaced by a file.
  const Path occupied = directory.write("busy.yaml/inside", "kept").parent_path();
  EXPECT_FALSE(replace_file(occupied, "lost"));
  EXPECT_EQ(unwrap(read_file(occupied / "inside")), "kept");
  EXPECT_EQ(unwrap(list_directory(directory.path())), (std::vector<Path>{occupied, file, link}));
}

TEST(Files, ListsInByteOrderAndNamesExtensions) {
  const TemporaryDirectory directory;
  // Byte order puts "B" (0x42) before "a" (0x61), and "a.json" before "ab" because '.' (0x2E) is
  // less than 'b' (0x62). The nested "c/d" must not appear, as the listing stays on one level.
  for (const char* name : {"b", "a.json", "B", "ab"}) directory.write(name, "");
  unwrap(support::create_directories(directory.path() / "c/d"));
  std::vector<std::string> names;
  for (const Path& entry : unwrap(list_directory(directory.path()))) names.push_back(entry.filename());
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a.json", "ab", "b", "c"}));
  EXPECT_EQ(extension_of("x/mocks.yaml"), "yaml");
  EXPECT_EQ(extension_of("x/archive.tar.GZ"), "GZ");
  EXPECT_EQ(extension_of("x/README"), "");
  EXPECT_EQ(extension_of("x/.hidden"), "");
}

TEST(Files, IdentityIsTheSameForEverySpelling) {
  const TemporaryDirectory directory;
  const Path file = directory.write("d/f", "");
  EXPECT_EQ(file_identity(directory.path() / "d/../d/./f"), file_identity(file));
  // The last component may be absent: the identity is then that of the existing parent with the
  // name appended.
  EXPECT_EQ(file_identity(directory.path() / "d/gone"), file_identity(file).parent_path() / "gone");
}

}  // namespace
}  // namespace tarnwhisk::support
