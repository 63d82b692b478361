/*
 * Compiles globs and compares them with whole texts, then checks the messages for malformed globs
 * and the regular expression a glob is translated into. The matching and error tests are tables,
 * so a new rule needs just another row.
 */
#include "support/glob.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

struct GlobCase {
  std::string_view glob;
  std::string_view text;
  bool matches;
};

TEST(Glob, MatchesWholeTexts) {
  const GlobCase cases[] = {
      {"/api/*", "/api/a/b/c", true},
      {"/api/*", "/api", false},
      {"/api/*", "x/api/a", false},
      {"/api/**", "/api/", true},
      {"/api/**", "/api/a/b", true},
      {"/api/**", "/api", false},
      {"**/x", "x", true},
      {"**/x", "a/b/x", true},
      {"**/x", "a/bx", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "ab", false},
      {"**", "", true},
      {"**", "any/thing\n", true},
      {"a**b", "a/x/b", true},
      {"/a/[bc]", "/a/b", true},
      {"/a/[bc]", "/a/d", false},
      {"/a/[!bc]", "/a/d", true},
      {"/a/[^bc]", "/a/b", false},
      {"[a-c]x", "bx", true},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"/f/{x,y}.json", "/f/x.json", true},
      {"/f/{x,y}.json", "/f/y.json", true},
      {"/f/{x,y}.json", "/f/z.json", false},
      {"{,a}", "a", true},
      {"{,a}", "", false},
      {"{a,{b,c}d}", "cd", true},
      {"a,b", "a,b", true},
      {"?", "/", true},
      {"?", "\xc3\xa9", false},
      {"??", "\xc3\xa9", true},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"a.b", "axb", false},
      {"/Users", "/users", false},
      {"", "", true},
      {"(x)|+$^", "(x)|+$^", true},
  };
  // The glob and text are streamed so that a failing row can be told from the others.
  for (const auto& [glob, text, matches] : cases) {
    EXPECT_EQ(unwrap(Glob::compile(glob)).matches(text), matches) << glob << " on " << text;
  }
}

TEST(Glob, ReportsItsErrors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"[", "error parsing glob '[': unclosed character class; missing ']'"},
      {"a[b", "error parsing glob 'a[b': unclosed character class; missing ']'"},
      {"[z-a]", "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"a}", "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
      {"{a", "error parsing glob '{a': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
      {"a\\", "error parsing glob 'a\\': dangling '\\'"},
  };
  for (const auto& [glob, message] : cases) EXPECT_EQ(error_of(Glob::compile(glob)), message);
}

TEST(Glob, DebugTextNamesTheGlobAndItsTranslation) {
  auto glob = unwrap(Glob::compile("/a/*"));
  EXPECT_EQ(glob.text(), "/a/*");
  // The anchors make the match cover the whole text, and (?s) lets the dot that "*" becomes take a
  // newline as well.
  EXPECT_EQ(glob.debug_text(), R"(Glob { text: "/a/*", regex: "(?s)^/a/.*$" })");
}

}  // namespace
}  // namespace tarnwhisk::support
