#include "yaml/cursor.h"

#include <string>

#include <fmt/format.h>

#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"

namespace tarnwhisk::yaml {
namespace {

// The texts of the scalars that the cursor gives until the top node ends.
std::string scalars_of(std::string_view text) {
  const Document document = parse_document(text);
  Cursor cursor(document);
  std::string seen;
  do {
    const Event& event = *unwrap(cursor.next());
    if (cursor.at_alias()) seen += '*';
    if (event.kind == EventKind::Scalar) seen += event.value + " ";
    if (event.kind == EventKind::SequenceStart) seen += "[ ";
    if (event.kind == EventKind::SequenceEnd) seen += "] ";
  } while (cursor.depth() > 0);
  return seen;
}

// Steps through the top node of `text`, aliases followed.
Result<> walk(std::string_view text) {
  const Document document = parse_document(text);
  Cursor cursor(document);
  do {
    TRY(cursor.next());
  } while (cursor.depth() > 0);
  return document.finish();
}

// `depth` sequences inside one another, in block style, around a scalar.
std::string nested(std::size_t depth) {
  std::string text;
  for (std::size_t level = 0; level < depth; ++level) text += std::string(level * 2, ' ') + "-\n";
  return text + std::string(depth * 2, ' ') + "x\n";
}

TEST(Cursor, ReplaysTheAnchoredNodeAtEachAlias) {
  EXPECT_EQ(scalars_of("a: &l [1, 2]\nb: *l\nc: &s x\nd: *s\n"), "a [ 1 2 ] b *[ 1 2 ] c x d *x ");
  EXPECT_EQ(scalars_of("- &a 1\n- *a\n- &a 2\n- *a\n"), "[ 1 *1 2 *2 ] ");
}

TEST(Cursor, SkipsANodeWithoutFollowingItsAliases) {
  const Document document = parse_document("a: &l [*l, [*l]]\nb: 1\n");
  Cursor cursor(document);
  ASSERT_TRUE(cursor.next());
  EXPECT_EQ(unwrap(cursor.next())->value, "a");
  ASSERT_TRUE(cursor.skip());
  EXPECT_EQ(unwrap(cursor.next())->value, "b");
  ASSERT_TRUE(cursor.skip());
  EXPECT_TRUE(unwrap(cursor.next())->is_end());
  EXPECT_TRUE(document.finish());
}

TEST(Cursor, LimitsNestingOfWhatIsRead) {
  EXPECT_TRUE(parse_json(nested(kMaxDepth)));
  EXPECT_EQ(error_of(parse_json(nested(kMaxDepth + 1))), "recursion limit exceeded at line 129 column 257");
  // An alias that contains itself stops at the same limit.
  EXPECT_EQ(error_of(parse_json("&a [*a]")), "recursion limit exceeded");

  // What is skipped counts for nothing.
  const Document document = parse_document("a: 1\nb:\n" + nested(500));
  Cursor cursor(document);
  ASSERT_TRUE(cursor.next());
  ASSERT_TRUE(cursor.skip());
  ASSERT_TRUE(cursor.skip());
  ASSERT_TRUE(cursor.next());
  ASSERT_TRUE(cursor.skip());
  EXPECT_TRUE(unwrap(cursor.next())->is_end());
}

TEST(Cursor, LimitsTheAliasesFollowed) {
  // Nine levels of ten aliases each would be a billion scalars; the aliases followed reach 100 times the document's
  // events long before the events replayed reach a million.
  std::string laughs = "skipped:\n  - &l0 lol\n";
  for (int level = 1; level < 10; ++level) {
    laughs += fmt::format("  - &l{} [", level);
    for (int i = 0; i < 10; ++i) laughs += fmt::format("{}*l{}", i ? ", " : "", level - 1);
    laughs += "]\n";
  }
  const Document document = parse_document(laughs + "used: *l9\n");
  Cursor cursor(document);
  ASSERT_TRUE(cursor.next());
  ASSERT_TRUE(cursor.skip());
  ASSERT_TRUE(cursor.skip());
  ASSERT_TRUE(cursor.next());
  EXPECT_EQ(error_of(read_json(cursor)), "repetition limit exceeded");
}

TEST(Cursor, LimitsTheEventsReplayed) {
  // Each alias counts once, but replays a long list: 2,000 of them would read four million events.
  const auto list_used = [](int items, int aliases) {
    std::string text = "list: &list\n";
    for (int i = 0; i < items; ++i) text += "- 1\n";
    text += "uses:\n";
    for (int i = 0; i < aliases; ++i) text += "- *list\n";
    return text;
  };
  EXPECT_EQ(error_of(walk(list_used(2000, 2000))), "repetition limit exceeded");
  EXPECT_TRUE(walk(list_used(2000, 400)));
}

}  // namespace
}  // namespace tarnwhisk::yaml
