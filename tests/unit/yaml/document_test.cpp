/*
 * Checks what parse_document leaves behind: a flat list of events, the first error if there is
 * one, and a flag for further documents. Problems are kept in the document and reported by finish,
 * so a reader can use the events that came before them. Events refer to each other by index
 * through their links. Positions in the error texts count lines and columns from 1.
 */
#include "yaml/document.h"

#include <string>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::yaml {
namespace {

TEST(Document, KeepsEachEventWithItsPositionStyleTagAndAnchor) {
  const Document document = parse_document("a: &x 'one'\nb: !!int 2\nc: [*x]\nd: |\n  lit\n");
  ASSERT_FALSE(document.error);
  const auto& events = document.events;
  // Index 0 starts the mapping, and 1 to 5 are a, one, b, 2 and c. The list runs from 6 to 8
  // around its alias, and d, its text and the mapping's end take 9 to 11.
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events[0].kind, EventKind::MappingStart);
  EXPECT_EQ(events[0].style, Style::Block);
  // A start links to the index just past its end: 12 for the whole mapping, 9 for the list that
  // ends at 8.
  EXPECT_EQ(events[0].link, 12u);
  EXPECT_EQ(events[6].link, 9u);
  EXPECT_EQ(events[2].value, "one");
  EXPECT_EQ(events[2].style, Style::SingleQuoted);
  EXPECT_EQ(events[2].anchor, "x");
  // A node's position is that of its anchor in column 4, not of the quote in column 7.
  EXPECT_EQ(events[2].mark, (Mark{1, 4}));
  EXPECT_EQ(events[4].tag, "tag:yaml.org,2002:int");
  EXPECT_EQ(events[4].standard_tag(), "int");
  EXPECT_EQ(events[6].style, Style::Flow);
  EXPECT_EQ(events[6].mark, (Mark{3, 4}));
  EXPECT_EQ(events[7].kind, EventKind::Alias);
  // An alias links back to the anchored node, here the text at index 2.
  EXPECT_EQ(events[7].link, 2u);
  EXPECT_EQ(events[10].style, Style::Literal);
  EXPECT_EQ(events[10].value, "lit\n");
}

TEST(Document, ReadsTextsWithoutContentAsOneEmptyScalar) {
  // An empty view may point nowhere at all.
  for (const std::string_view text :
       {std::string_view(), std::string_view(""), std::string_view("  \n# only a comment\n"), std::string_view("---\n"),
        std::string_view("--- # note\n...\n")}) {
    const Document document = parse_document(text);
    // A reader thus finds a node even in these texts, and resolves it as it would any empty plain
    // scalar.
    ASSERT_EQ(document.events.size(), 1u) << text;
    EXPECT_TRUE(document.events[0].is_plain());
    EXPECT_EQ(document.events[0].value, "");
    EXPECT_TRUE(document.finish()) << text;
  }
}

TEST(Document, LinksAnAliasToTheLatestAnchorOfItsName) {
  const Document document = parse_document("- &a 1\n- *a\n- &a 2\n- *a\n- <<: *a\n");
  ASSERT_FALSE(document.error);
  // Anchoring a again at index 3 leaves the earlier alias at 2 linked to 1.
  EXPECT_EQ(document.events[2].link, 1u);
  EXPECT_EQ(document.events[4].link, 3u);
  // A merge key is an ordinary key.
  EXPECT_EQ(document.events[6].value, "<<");
  EXPECT_EQ(document.events[7].kind, EventKind::Alias);
}

TEST(Document, KeepsTheFirstProblemForLater) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Both \r\n and a lone \r end one line. Columns count characters, not bytes: in the line with é,
  // the control character is fifth. A leading byte order mark takes no column.
  const Case cases[] = {
      {"a: 1\nb: [2\n",
       "did not find expected ',' or ']' at line 3 column 1, while parsing a flow sequence at line 2 column 4"},
      {"a: 1\n  b: 2\n", "mapping values are not allowed in this context at line 2 column 4"},
      {"a: 1\n@", "found character that cannot start any token at line 2 column 1, while scanning for the next token"},
      // A character that the text may not hold is placed too.
      {"a: 1\r\nb: \u00e9\x01\n", "control characters are not allowed at line 2 column 5"},
      {"a: 1\rb: \xff\n", "invalid leading UTF-8 octet at line 2 column 4"},
      {"\xef\xbb\xbf"
       "a: \x01",
       "control characters are not allowed at line 1 column 4"},
      {"- 1\n- *nowhere\n", "unknown anchor at line 2 column 3"},
      {"- *a\n- &a 1\n", "unknown anchor at line 1 column 3"},
  };
  for (const auto& [text, error] : cases) {
    const Document document = parse_document(text);
    EXPECT_EQ(error_of(document.finish()), error) << text;
    // The events stop at the problem, so a mapping that was cut short does not look closed.
    EXPECT_TRUE(document.events.empty() || document.events.back().kind != EventKind::MappingEnd) << text;
  }
}

TEST(Document, RefusesASecondDocumentOnlyWhenAskedToFinish) {
  for (const char* text : {"a: 1\n---\nb: 2\n", "a: 1\n---\n", "--- 1\n--- 2\n", "a: 1\n...\n]\n", "a: 1\n...\n@\n"}) {
    const Document document = parse_document(text);
    // What follows the first document is no error by itself, even the stray ] or @ of the last two
    // texts; finish is what refuses it.
    EXPECT_FALSE(document.error);
    EXPECT_TRUE(document.more_documents);
    EXPECT_EQ(error_of(document.finish()),
              "deserializing from YAML containing more than one document is not supported");
  }
  // A closing "..." with nothing after it starts no second document.
  EXPECT_FALSE(parse_document("a: 1\n...\n").more_documents);
}

TEST(Document, StopsAtADepthThatWouldSlowTheParser) {
  const std::string text = std::string(kMaxFlowDepth + 1, '[') + std::string(kMaxFlowDepth + 1, ']');
  const Document document = parse_document(text);
  // Column 1025 is the first bracket past the limit of 1024; exactly 1024 still passes.
  EXPECT_EQ(error_of(document.finish()), "recursion limit exceeded at line 1 column 1025");
  EXPECT_TRUE(parse_document(std::string(kMaxFlowDepth, '[') + std::string(kMaxFlowDepth, ']')).finish());

  // Block nesting is bounded by the text instead: "- - - x" nests three sequences.
  std::string block;
  for (int i = 0; i < 5000; ++i) block += "- ";
  const Document deep = parse_document(block + "x");
  EXPECT_TRUE(deep.finish());
  // 5,000 sequence starts, 5,000 ends and the one scalar.
  EXPECT_EQ(deep.events.size(), 10'001u);
}

}  // namespace
}  // namespace tarnwhisk::yaml
