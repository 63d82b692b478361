/*
 * Drives the Regex class from compiling to matching and capturing. Tables list the accepted syntax
 * and the message for each refused pattern; other tests cover repetition counts above the engine's
 * limit, compiling on first use, byte patterns, escaping and the quoted debug text. Two tests
 * share a regex or its copies among threads and count the successes in an atomic, which is read
 * after the threads are joined.
 */
#include "support/regex.h"

#include <thread>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

using ::testing::ElementsAre;

TEST(Regex, SearchesAnywhereUnlessAnchored) {
  auto users = unwrap(Regex::compile("users"));
  EXPECT_TRUE(users.is_match("/api/users/1"));
  auto anchored = unwrap(Regex::compile("^/users$"));
  EXPECT_FALSE(anchored.is_match("/api/users/1"));
  EXPECT_TRUE(anchored.is_match("/users"));
  // Without (?m), the dollar stands for the very end of the text, not for the place before a final
  // newline.
  EXPECT_FALSE(anchored.is_match("/users\n"));
  EXPECT_TRUE(unwrap(Regex::compile("(?i)^websocket$")).is_match("WebSocket"));
  // What backtracks for ages elsewhere takes linear time here.
  EXPECT_FALSE(unwrap(Regex::compile("^(?:a+)+$")).is_match(std::string(100'000, 'a') + "!"));
}

TEST(Regex, CapturesNamedGroupsInOrder) {
  // The pattern has five capturing groups, but the two unnamed ones are left out, so captures()
  // returns three entries. On "/users/42/posts" the id stops at the slash with "42", the rest is
  // "posts", and the tail takes no part.
  auto regex = unwrap(Regex::compile(R"(^/users/(?P<id>[^/]+)(/(?P<rest>.*))?(x)?(?P<tail>y)?$)"));
  EXPECT_THAT(regex.group_names(), ElementsAre("id", "rest", "tail"));
  auto captures = regex.captures("/users/42/posts");
  ASSERT_TRUE(captures);
  ASSERT_EQ(captures->size(), 3U);
  EXPECT_EQ((*captures)[0].name, "id");
  EXPECT_EQ((*captures)[0].text, "42");
  EXPECT_EQ((*captures)[1].text, "posts");
  // nullopt means that the group took no part in the match. A group that matched nothing gives an
  // empty string instead, as the next pattern shows: in "xb" the a* matches zero characters before
  // the b.
  EXPECT_EQ((*captures)[2].text, std::nullopt);
  EXPECT_FALSE(regex.captures("/other"));

  auto empty = unwrap(Regex::compile("(?P<e>a*)b")).captures("xb");
  ASSERT_TRUE(empty);
  EXPECT_EQ((*empty)[0].text, "");
}

TEST(Regex, CapturesTheLeftmostMatch) {
  auto regex = unwrap(Regex::compile("(?P<n>[0-9]+)"));
  // The first run of digits wins, even though "345" is longer.
  EXPECT_EQ((*regex.captures("a12b345"))[0].text, "12");
}

// One row of the syntax table. The text is a view with its own length, so that it can hold a NUL,
// as "AB\0" does.
struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool matches;
};

// Forms that mock files and JavaScript write, beyond what the engine reads itself.
TEST(Regex, AcceptsTheWiderSyntax) {
  const MatchCase cases[] = {
      {R"(^/users/(?<id>\d+)$)", "/users/42", true},
      {R"(^/users/(?P<id>\d+)$)", "/users/4x", false},
      {R"(^\/api\/v1$)", "/api/v1", true},
      {R"(^\u00e9\u{1F600}$)", "é😀", true},
      {R"(^\uD83D\uDE00$)", "😀", true},
      {R"(^\x41\x{42}\0$)", std::string_view("AB\0", 3), true},
      {R"(^\cJ\cm$)", "\n\r", true},
      {R"(^\d+$)", "٣٤", true},
      {R"(^\w+$)", "naïve_日本", true},
      {R"(^\s$)", "\u2003", true},
      {R"(^\W$)", "é", false},
      {R"(^\p{Lu}\P{Lu}$)", "Éa", true},
      {R"(^\p{^L}$)", "1", true},
      {R"(^\p{Letter}\p{gc=Nd}\p{White_Space}$)", "ж٣ ", true},
      {R"(^[[:alpha:]]+[[:^digit:]]$)", "ab-", true},
      {"(?x) ^ a b  # a comment\n c $", "abc", true},
      {"(?x)^a\\ b$", "a b", true},
      {"(?x)^[ ]$", " ", true},
      {"(?i)^straße$", "STRASSE", false},
      {"(?i)^k$", "\u212A", true},
      {"(?i)^[^k]$", "K", false},
      {"(?i)^[a-z]$", "\u0131", false},
      {"(?i)^[α-ω]+$", "ΑΣ", true},
      {"(?i:a)b", "AB", false},
      {"a(?i)b|c", "aB", true},
      {"a(?i)b|c", "C", true},
      {"(?m)^b$", "a\nb\nc", true},
      {"^b$", "a\nb\nc", false},
      {"(?s)^a.b$", "a\nb", true},
      {"^a.b$", "a\nb", false},
      {"^.$", "😀", true},
      {R"(^a\Q.*\Eb$)", "a.*b", true},
      {R"(^a(?#note)b$)", "ab", true},
      {R"(^[\]\-\^]+$)", "]-^", true},
      {"^[]a]+$", "]a", true},
      {"^a{,2}$", "a{,2}", true},
      {"^x{2}$", "xx", true},
      {R"(\bword\b)", "a word.", true},
      {R"(\Bor)", "word", true},
      {R"(\Aab\z)", "ab", true},
      {"(?U)^a+", "aaa", true},
      // What URL patterns and handler paths generate.
      {R"(^/users(/(?P<id>[^/]+))?$)", "/users", true},
      {R"(^/api/(?P<a>[^/]+),b\}$)", "/api/x,b}", true},
      {R"(^/a\.b/(?P<id>[^/]+)$)", "/aXb/1", false},
      {R"(^/files/(?P<__wc0>.*)/(?P<__rpitems>[^/]*)$)", "/files/a/b/", true},
      {R"(^/(?P<nämé>[^/]+)$)", "/x", true},
  };
  for (const auto& [pattern, text, matches] : cases) {
    // Patterns that fail to compile end the test at unwrap; a wrong answer is reported with its
    // pattern and text, and the loop goes on.
    EXPECT_EQ(unwrap(Regex::compile(pattern)).is_match(text), matches) << pattern << " on " << text;
  }
}

TEST(Regex, RefusesWithItsOwnMessages) {
  // Messages quote what was read up to the point of failure: the name in (?P<a-b>a) is reported as
  // `a-`, ending with the first character that is not allowed. In the last row each count is just
  // 1000, but nested they ask for 1000 * 1000 * 1000 copies, so the limit has to apply to the
  // total size and not to single counts.
  const std::pair<const char*, const char*> cases[] = {
      {"(a", "missing closing )"},
      {"a)", "unopened group: unexpected )"},
      {"[a", "missing closing ]"},
      {"[z-a]", "invalid class range z-a"},
      {R"([a-\d])", "invalid class range: a class cannot end a range"},
      {"(?P<id>a)(?<id>b)", "duplicate capture group name `id`"},
      {"(?P<>a)", "empty capture group name"},
      {"(?P<a-b>a)", "invalid capture group name `a-`"},
      {"(?P<id", "missing > after capture group name `id`"},
      {"*a", "repetition operator missing expression"},
      {"a**", "repetition operator after a repetition"},
      {"a{3,2}", "invalid repetition range {3,2}"},
      {"a{99999999999}", "repetition count too large"},
      {"(?=a)", "look-around assertions are not supported"},
      {"(?<!a)", "look-around assertions are not supported"},
      {"(?>a)", "atomic groups are not supported"},
      {R"((a)\1)", "backreferences are not supported"},
      {R"(\k<a>)", "backreferences are not supported"},
      {"(?q)", "unknown flag `q`"},
      {"(?)", "missing flags"},
      {R"(\q)", R"(unrecognized escape sequence \q)"},
      {R"(\c1)", R"(\c must be followed by a letter)"},
      {"a\\", "trailing backslash at end of pattern"},
      {R"(\uD800)", "escape of a lone surrogate U+D800"},
      {R"(\u12)", R"(invalid \u escape)"},
      {R"(\x{110000})", R"(\x escape beyond U+10FFFF)"},
      {R"(\p{Greekish})", "unknown Unicode class `Greekish`"},
      {"[[:alphabet:]]", "unknown POSIX class `alphabet`"},
      {R"([\b-\B])", "an assertion cannot stand in a class"},
      {"a{1000000}", "the regular expression is too large"},
      {"((a{1000}){1000}){1000}", "the regular expression is too large"},
  };
  for (const auto& [pattern, message] : cases) EXPECT_EQ(error_of(Regex::compile(pattern)), message) << pattern;
  // The byte c3 announces a second byte that never comes.
  EXPECT_EQ(error_of(Regex::compile("\xc3")), "the pattern is not valid UTF-8");
  // A byte pattern matches single bytes, so FF is the highest value an escape can name.
  EXPECT_EQ(error_of(Regex::compile_bytes(R"(\x{100})")), "escape of U+0100 in a byte pattern");
  EXPECT_EQ(error_of(Regex::compile_bytes(R"(\pL)")), "Unicode classes are not available in a byte pattern");
}

TEST(Regex, NestingIsBounded) {
  // 250 levels exceed the limit of 200, and the 150 below stay within it.
  std::string deep = std::string(250, '(') + "a" + std::string(250, ')');
  EXPECT_EQ(error_of(Regex::compile(deep)), "the pattern nests more than 200 levels deep");
  std::string allowed = std::string(150, '(') + "a" + std::string(150, ')');
  EXPECT_TRUE(unwrap(Regex::compile(allowed)).is_match("a"));
}

// The engine counts no further than 1000; larger counts are rewritten and keep their meaning.
TEST(Regex, CountsAboveTheEngineLimit) {
  auto exact = unwrap(Regex::compile("^a{2500}$"));
  // The lengths on both sides of 2500 must fail, which catches a rewrite that drops or adds one
  // copy.
  EXPECT_TRUE(exact.is_match(std::string(2500, 'a')));
  EXPECT_FALSE(exact.is_match(std::string(2499, 'a')));
  EXPECT_FALSE(exact.is_match(std::string(2501, 'a')));

  auto range = unwrap(Regex::compile("^(?:ab){1001,2002}$"));
  std::string ab;
  for (int i = 0; i < 2003; ++i) {
    // The text grows after the check, so at step i it holds i copies of "ab". Steps 0 to 1000 must
    // fail and steps 1001 to 2002 must match, across the places where the rewritten count is
    // divided.
    EXPECT_EQ(range.is_match(ab), i >= 1001 && i <= 2002) << i;
    ab += "ab";
  }
  EXPECT_TRUE(unwrap(Regex::compile("^a{1500,}$")).is_match(std::string(4000, 'a')));
  EXPECT_FALSE(unwrap(Regex::compile("^a{1500,}$")).is_match(std::string(1499, 'a')));
  // Each count is below 1000, but together they ask for 2 * 600 = 1200 letters.
  EXPECT_TRUE(unwrap(Regex::compile("^(?:a{2}){600}$")).is_match(std::string(1200, 'a')));
  EXPECT_FALSE(unwrap(Regex::compile("^(?:a{2}){600}$")).is_match(std::string(1201, 'a')));

  // The lazy form still takes as few as it can.
  auto lazy = unwrap(Regex::compile("^(?P<few>a{0,3000}?)(?P<rest>a*)$"));
  // Both groups could take the five letters; the lazy one takes none and leaves them to the
  // second.
  EXPECT_EQ((*lazy.captures(std::string(5, 'a')))[0].text, "");

  // A group repeated that often captures its last iteration, as it would within the limit.
  auto last = unwrap(Regex::compile("^(?:(?P<c>[a-z])-){1200}$"));
  std::string text;
  // 1199 rounds of "a-" and one "z-" make exactly 1200. The last letter differs, so a capture kept
  // from an earlier round would show as "a".
  for (int i = 0; i < 1199; ++i) text += "a-";
  text += "z-";
  auto captures = last.captures(text);
  ASSERT_TRUE(captures);
  EXPECT_EQ((*captures)[0].text, "z");
  EXPECT_THAT(last.group_names(), ElementsAre("c"));
  auto optional = unwrap(Regex::compile("^(?:(?P<c>[a-z])-){0,1200}(?P<end>!)$"));
  // With no iterations the group never takes part, so it is unset and not empty. After "a-b-" it
  // holds the letter of the second round.
  EXPECT_EQ((*optional.captures("!"))[0].text, std::nullopt);
  EXPECT_EQ((*optional.captures("!"))[1].text, "!");
  EXPECT_EQ((*optional.captures("a-b-!"))[0].text, "b");
}

// A large Unicode pattern is compiled when first used, once, by whichever thread comes first.
TEST(Regex, LargePatternsCompileOnFirstUse) {
  auto words = unwrap(Regex::compile(R"(^\w{1,64}$)"));
  std::vector<std::thread> threads;
  // A thread adds one if both of its checks hold: "überschall" has 10 characters and fits within
  // 64, while 65 letters are one too many. The lambda refers to words and matched on this stack,
  // so the threads must be joined before the test returns.
  std::atomic<int> matched = 0;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      if (words.is_match("überschall") && !words.is_match(std::string(65, 'a'))) ++matched;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matched, 4);
  // Beyond the engine's default memory, still within ours.
  EXPECT_TRUE(unwrap(Regex::compile(R"(^\w{1,300}$)")).is_match("word"));
}

TEST(Regex, BytePatternsMatchSingleBytes) {
  auto regex = unwrap(Regex::compile_bytes("^.$"));
  // The single byte ff is no valid UTF-8, yet the dot takes it. The two bytes c3 a9 are too many
  // here but count as one character in a Unicode pattern.
  EXPECT_TRUE(regex.is_match("\xff"));
  EXPECT_FALSE(regex.is_match("\xc3\xa9"));
  EXPECT_TRUE(unwrap(Regex::compile("^.$")).is_match("\xc3\xa9"));
}

TEST(Regex, EscapedLiteralsMatchOnlyThemselves) {
  // The literal holds the usual metacharacters, and also the space, '#', '&', '-' and '~' that
  // have a meaning in some modes or classes.
  std::string literal = R"(a.b*c+d?(e)[f]{g}|h^i$j\k#l&m-n~o é)";
  auto regex = unwrap(Regex::compile("^" + regex_escape(literal) + "$"));
  EXPECT_TRUE(regex.is_match(literal));
  // The first dot is swapped for an X, which an unescaped dot would still match.
  EXPECT_FALSE(regex.is_match("aXb*c+d?(e)[f]{g}|h^i$j\\k#l&m-n~o é"));
}

TEST(Regex, DebugTextQuotesTheSource) {
  auto regex = unwrap(Regex::compile(R"(a"b\d)"));
  EXPECT_EQ(regex.source(), R"(a"b\d)");
  EXPECT_EQ(regex.debug_text(), R"(Regex("a\"b\\d"))");
  EXPECT_EQ(debug_quote("\n\r\t\x01\x7f\xc3\xa9\xff"), R"("\n\r\t\u{1}\u{7f}é\xff")");
  EXPECT_EQ(debug_quote(std::string_view("\0", 1)), R"("\0")");
}

TEST(Regex, DebugQuoteEscapesWhatDoesNotShow) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\u00adb", R"("a\u{ad}b")"},  // A soft hyphen formats.
      {"\u200b\u2028\u2029", R"("\u{200b}\u{2028}\u{2029}")"},
      {"\ufeff/x", R"("\u{feff}/x")"},          // A byte-order mark.
      {"\u00a0\u3000", R"("\u{a0}\u{3000}")"},  // Spaces other than the space.
      {"\ue000\U000e0001", R"("\u{e000}\u{e0001}")"},
      {"\u0378", R"("\u{378}")"},  // Unassigned.
      {"a b\u00e9\u0301\u4e2d\U0001f600\ufffd", "\"a b\u00e9\u0301\u4e2d\U0001f600\ufffd\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(debug_quote(text), quoted) << quoted;
}

TEST(Regex, CopiesMatchFromManyThreads) {
  auto regex = unwrap(Regex::compile(R"(^/items/(?P<id>\d+)$)"));
  std::vector<std::thread> threads;
  std::atomic<int> matched = 0;
  for (int i = 0; i < 4; ++i) {
    // Each thread owns a copy of the regex but counts into the one shared atomic, so four threads
    // of 1000 matches give 4000.
    threads.emplace_back([copy = regex, &matched] {
      for (int n = 0; n < 1000; ++n) {
        if (copy.is_match("/items/" + std::to_string(n))) ++matched;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(matched, 4000);
}

}  // namespace
}  // namespace tarnwhisk::support
