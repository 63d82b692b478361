/*
 * Pins how errors print: each kind puts its own prefix, or none, before the text, display() and
 * the fmt formatter agree, and text() stays bare. The later tests follow errors made from a
 * printable value, from an errno and through fail and TRY.
 */
#include "error/error.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk {
namespace {

TEST(TarnwhiskError, DisplaysTheTextBehindThePrefixOfItsKind) {
  const std::pair<ErrorKind, std::string_view> cases[] = {
      {ErrorKind::Message, "boom"},
      {ErrorKind::Config, "configuration error: boom"},
      {ErrorKind::Template, "template error: boom"},
      {ErrorKind::InvalidPattern, "invalid pattern: boom"},
      {ErrorKind::NotFound, "not found: boom"},
      {ErrorKind::Conflict, "conflict: boom"},
      {ErrorKind::Script, "script error: boom"},
      {ErrorKind::Io, "boom"},
      {ErrorKind::Json, "boom"},
      {ErrorKind::Yaml, "boom"},
  };
  for (const auto& [kind, display] : cases) {
    const TarnwhiskError error(kind, "boom");
    EXPECT_EQ(error.display(), display);
    EXPECT_EQ(fmt::format("<{}>", error), fmt::format("<{}>", display));
    EXPECT_EQ(error.text(), "boom");
  }
}

TEST(TarnwhiskError, MsgFlattensAnythingPrintableIntoAMessage) {
  // The old prefix becomes part of the new text, and since Message adds none of its own, the
  // flattened error prints as before, without a second prefix.
  const TarnwhiskError flattened = TarnwhiskError::msg(TarnwhiskError(ErrorKind::NotFound, "mock `a`"));
  EXPECT_EQ(flattened.kind(), ErrorKind::Message);
  EXPECT_EQ(flattened.display(), "not found: mock `a`");
  EXPECT_EQ(TarnwhiskError::msg(42).display(), "42");
}

TEST(TarnwhiskError, IoErrorsCarryTheSystemTextAndNumber) {
  const TarnwhiskError error = TarnwhiskError::from_errno(ENOENT);
  EXPECT_EQ(error.kind(), ErrorKind::Io);
  EXPECT_EQ(error.display(), "No such file or directory (os error 2)");
}

TEST(Try, PassesTheValueOnOrReturnsTheError) {
  // TRY stands inside an expression: 21 comes out as a plain int and is doubled, while an error
  // leaves the lambda before the multiplication.
  const auto twice = [](Result<int> input) -> Result<int> { return 2 * TRY(std::move(input)); };
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(error_of(twice(fail(ErrorKind::Config, "bad {}", 7))), "configuration error: bad 7");
}

}  // namespace
}  // namespace tarnwhisk
