/*
 * Parses patterns into syntax trees and inspects the nodes, then prints trees back in the syntax
 * that the matching engine reads. The helpers parsed() and as() take the tree and the expected
 * node kind, so that a wrong shape ends the test at once. Unicode and byte modes are both covered,
 * because they give different class ranges and escapes.
 */
#include "support/regex_syntax.h"

#include "support/regex.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support::regex_syntax {
namespace {

using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

Tree parsed(std::string_view pattern, Mode mode = Mode::Unicode) { return unwrap(parse(pattern, mode)); }

// Throws on another kind of node, since a failed expectation would let the test go on and
// dereference null. The reference points into the node, so the tree must outlive it.
template <typename Kind>
const Kind& as(const Node& node) {
  const auto* kind = std::get_if<Kind>(&node.kind);
  if (!kind) throw std::runtime_error("the node is of another kind");
  return *kind;
}

TEST(RegexSyntax, GivesTheNodeKindsThatGeneratorsWalk) {
  auto tree = parsed(R"(^(?:ab|c)(?P<id>\d){2,5}?x*$)");
  // The five items are the start anchor, the choice, the counted group, the starred x and the end
  // anchor. The (?:...) leaves no node of its own: items[1] is the Alternation itself.
  const auto& items = as<Concat>(tree.root).items;
  ASSERT_EQ(items.size(), 5U);
  EXPECT_EQ(as<Assertion>(items[0]), Assertion::StartText);
  const auto& choice = as<Alternation>(items[1]).items;
  EXPECT_EQ(as<Literal>(choice[0]).text, "ab");
  EXPECT_EQ(as<Literal>(choice[1]).text, "c");
  const auto& counted = as<Repetition>(items[2]);
  EXPECT_EQ(counted.min, 2U);
  EXPECT_EQ(counted.max, 5U);
  EXPECT_FALSE(counted.greedy);
  const auto& group = as<Group>(*counted.sub);
  // Numbering starts at 1 and skips the non-capturing group before it.
  EXPECT_EQ(group.index, 1U);
  EXPECT_EQ(group.name, "id");
  // In Unicode mode \d covers more than ASCII, here the Arabic-Indic digits at U+0660, and there
  // are further ranges that this does not list.
  EXPECT_THAT(as<Class>(*group.sub).ranges, IsSupersetOf({ClassRange{'0', '9'}, ClassRange{0x660, 0x669}}));
  const auto& star = as<Repetition>(items[3]);
  EXPECT_EQ(star.min, 0U);
  EXPECT_EQ(star.max, std::nullopt);
  EXPECT_EQ(as<Assertion>(items[4]), Assertion::EndText);
  EXPECT_THAT(tree.group_names, ElementsAre("id"));

  EXPECT_TRUE(std::holds_alternative<Empty>(parsed("(?:)").root.kind));
  EXPECT_EQ(as<Assertion>(parsed("(?m)$").root), Assertion::EndLine);
  EXPECT_EQ(as<Literal>(parsed(R"(\u00e9\/)").root).text, "é/");
}

TEST(RegexSyntax, ClassesHoldTheRangesTheyMatch) {
  // The dot leaves out the newline (10) and the surrogates D800 to DFFF, which gives three ranges.
  EXPECT_THAT(as<Class>(parsed(".").root).ranges,
              ElementsAre(ClassRange{0, 9}, ClassRange{11, 0xD7FF}, ClassRange{0xE000, 0x10FFFF}));
  EXPECT_THAT(as<Class>(parsed("(?i)k").root).ranges,
              ElementsAre(ClassRange{'K', 'K'}, ClassRange{'k', 'k'}, ClassRange{0x212A, 0x212A}));
  // Case folding comes before negation: a-y grows to include A-Y, so the first range ends at '@',
  // just below 'A'. The other order would bring the excluded letters back.
  EXPECT_THAT(as<Class>(parsed("(?i)[^a-y]").root).ranges.front(), (ClassRange{0, '@'}));
  EXPECT_THAT(as<Class>(parsed("[a-cb-e]").root).ranges, ElementsAre(ClassRange{'a', 'e'}));
  EXPECT_TRUE(as<Class>(parsed(R"([^\x00-\x{10FFFF}])").root).ranges.empty());
  EXPECT_THAT(as<Class>(parsed(".", Mode::Bytes).root).ranges, ElementsAre(ClassRange{0, 9}, ClassRange{11, 0xFF}));
  EXPECT_THAT(as<Class>(parsed(R"(\w)", Mode::Bytes).root).ranges,
              ElementsAre(ClassRange{'0', '9'}, ClassRange{'A', 'Z'}, ClassRange{'_', '_'}, ClassRange{'a', 'z'}));
  EXPECT_EQ(as<Literal>(parsed(R"(\xff)", Mode::Bytes).root).text, "\xff");
}

// A tree costs far more memory than its text: one too large to compile is refused while it is read.
TEST(RegexSyntax, LongPatternsAreRefusedWhileRead) {
  EXPECT_EQ(error_of(parse(std::string(300'000, '.'), Mode::Unicode)), "the regular expression is too large");
  EXPECT_EQ(error_of(parse(std::string(1'100'000, '|'), Mode::Unicode)), "the regular expression is too large");
  // A long pattern within the limit still parses, so the refusals above concern size alone.
  EXPECT_TRUE(parse(std::string(100'000, '.'), Mode::Unicode));
}

TEST(RegexSyntax, ARegexGivesItsTree) {
  auto regex = unwrap(Regex::compile("a+"));
  EXPECT_EQ(as<Repetition>(regex.syntax()).min, 1U);
}

TEST(RegexSyntax, PrintsCountsWithinTheEngineLimits) {
  // 2500 is written as 1000 + 1000 + 500. For (a){1001} just the final copy captures, which keeps
  // one group and its last iteration. Nested counts multiply: 2 times 600 is 1200, so the inner
  // count is spelled out.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a{2500}", "(?:a){1000}(?:)(?:a){1000}(?:)(?:a){500}"},
      {"a{1500,}?", "(?:a){1000}(?:)(?:a){500}(?:)(?:a)*?"},
      {"(a){1001}", "(?:(?:a)){1000}(a)"},
      {"(?:a{2}){600}", "(?:(?:a)(?:)(?:a)){600}"},
      {"a{3}|[b-d]+", "(?:(?:a){3}|(?:[b-d])+)"},
      {"(?m)^.$", R"((?m:^)[\x{0}-\x{9}\x{B}-\x{D7FF}\x{E000}-\x{10FFFF}](?m:$))"},
      {R"(\b\B\A\z)", R"(\b\B\A\z)"},
  };
  for (const auto& [pattern, printed] : cases) EXPECT_EQ(unwrap(print_engine_syntax(parsed(pattern))), printed);
  // A byte pattern prints two-digit escapes and its classes end at FF, not at U+10FFFF.
  EXPECT_EQ(unwrap(print_engine_syntax(parsed(R"(\xe9.)", Mode::Bytes))), R"(\xE9[\x00-\x09\x0B-\xFF])");
}

}  // namespace
}  // namespace tarnwhisk::support::regex_syntax
