/*
 * Checks UTF-8 repair and cutting, the character classes, and case mapping. Expected values are
 * spelled as bytes or code points, so a row does not depend on how an editor shows it. Malformed
 * bytes come out as U+FFFD in the conversions, including the one inside to_upper.
 */
#include "support/unicode.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(Utf8, EachIllFormedSequenceReadsAsOneReplacement) {
  // The number of replacements follows from how far a sequence could still be valid. e2 82 is a
  // good start cut short and counts once; after ed the byte a0 is not allowed, so ed, a0 and 80
  // count one by one. Literals are split before a letter such as "b" because a \x escape would
  // swallow it as another hex digit.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a\xff"
       "b",
       "a\ufffd"
       "b"},
      {"\xc0\x80", "\ufffd\ufffd"},                      // Overlong.
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},            // A surrogate.
      {"\xf4\x90\x80\x80", "\ufffd\ufffd\ufffd\ufffd"},  // Past U+10FFFF.
      {"\xe2\x82", "\ufffd"},                            // Cut short at the end.
      {"\xe2\x82"
       "A",
       "\ufffd"
       "A"},  // Cut short before a character.
      {"\xf0\x9f\x98\x80 ok", "\U0001F600 ok"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(to_valid_utf8(bytes), text);
    // A text is valid exactly when the repair leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(bytes), bytes == text);
  }
  // Ten ASCII bytes and the two of é make 12; the count stops at the stray ff.
  EXPECT_EQ(valid_utf8_length("abcdefghij\xc3\xa9\xff"), 12);
  EXPECT_EQ(to_chars("a\xc3\xa9\xff"), std::u32string(U"a\u00e9\ufffd"));
  EXPECT_EQ(to_utf8(U"a\u00e9\U0001F600"), "a\u00e9\U0001F600");
}

TEST(Utf8, CountsAndCutsWholeCharacters) {
  // The characters take 1, 2, 4 and 1 bytes and so start at offsets 0, 1, 3 and 7. A cut at 2
  // falls inside é and moves back to 1; a cut at 6 falls inside the emoji and moves back to 3.
  const std::string_view text = "a\u00e9\U0001F600b";
  EXPECT_EQ(char_count(text), 4);
  EXPECT_EQ(first_chars(text, 2), "a\u00e9");
  EXPECT_EQ(first_chars(text, 9), text);
  EXPECT_EQ(cut_at_char_boundary(text, 2), "a");
  EXPECT_EQ(cut_at_char_boundary(text, 3), "a\u00e9");
  EXPECT_EQ(cut_at_char_boundary(text, 6), "a\u00e9");
  EXPECT_EQ(cut_at_char_boundary(text, 100), text);
}

TEST(CharacterClasses, FollowTheUnicodeProperties) {
  // One row gives a character and the expected answer of each class. Alphanumeric has no column,
  // as it is checked as alphabetic or numeric.
  struct Case {
    char32_t character;
    bool whitespace, alphabetic, numeric, uppercase, lowercase, control;
  };
  // The classes overlap and leave gaps: the Roman numeral U+2160 is alphabetic, numeric and
  // uppercase at once, while the underscore and the zero-width space U+200B belong to none.
  const Case cases[] = {
      {U'a', false, true, false, false, true, false},
      {U'Z', false, true, false, true, false, false},
      {U'7', false, false, true, false, false, false},
      {U' ', true, false, false, false, false, false},
      {U'\n', true, false, false, false, false, true},
      {0x85, true, false, false, false, false, true},
      {0x7F, false, false, false, false, false, true},
      {0xA0, true, false, false, false, false, false},
      {0x3000, true, false, false, false, false, false},
      {0x2028, true, false, false, false, false, false},
      {0x200B, false, false, false, false, false, false},
      {U'\u00e9', false, true, false, false, true, false},
      {U'\u00c9', false, true, false, true, false, false},
      {U'\u00df', false, true, false, false, true, false},
      {U'\u01c5', false, true, false, false, false, false},  // A title-case letter.
      {U'\u4e2d', false, true, false, false, false, false},
      {0x0903, false, true, false, false, false, false},   // A spacing vowel sign.
      {0x24B6, false, true, false, true, false, false},    // Ⓐ
      {0x2160, false, true, true, true, false, false},     // Ⅰ
      {0x0663, false, false, true, false, false, false},   // ٣
      {0x00BD, false, false, true, false, false, false},   // ½
      {0x0902, false, true, false, false, false, false},   // A vowel sign that does not space.
      {0x05B4, false, true, false, false, false, false},   // A Hebrew vowel point.
      {0x0301, false, false, false, false, false, false},  // An accent belongs to no word by itself.
      {0x1D165, false, false, false, false, false, false},
      {0x00AA, false, true, false, false, true, false},   // ª
      {0x02B0, false, true, false, false, true, false},   // ʰ
      {0x1F130, false, true, false, true, false, false},  // 🄰
      {U'_', false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Adds the code point to each failure message, as the checks below run for every row from the
    // same lines.
    SCOPED_TRACE(fmt::format("U+{:04X}", static_cast<std::uint32_t>(c.character)));
    EXPECT_EQ(is_whitespace(c.character), c.whitespace);
    EXPECT_EQ(is_alphabetic(c.character), c.alphabetic);
    EXPECT_EQ(is_numeric(c.character), c.numeric);
    EXPECT_EQ(is_alphanumeric(c.character), c.alphabetic || c.numeric);
    EXPECT_EQ(is_uppercase(c.character), c.uppercase);
    EXPECT_EQ(is_lowercase(c.character), c.lowercase);
    EXPECT_EQ(is_control(c.character), c.control);
  }
}

TEST(CharacterClasses, IndicWordsAreAlphabeticThroughout) {
  // The word mixes letters with dependent vowel signs and a nasal mark, which must count as
  // alphabetic or the word would break apart.
  EXPECT_TRUE(std::ranges::all_of(to_chars("\u0939\u093f\u0902\u0926\u0940"), is_alphabetic));
}

TEST(CaseMapping, UsesTheFullMappings) {
  // One character may become several: ß gives "SS" and U+0149 gives two code points, so the result
  // can be longer than the input.
  const std::pair<std::string_view, std::string_view> upper[] = {
      {"stra\u00dfe", "STRASSE"},       {"\ufb01ne", "FINE"},       {"\u0149", "\u02bcN"},
      {"\u01c6\u01c5", "\u01c4\u01c4"}, {"\u1f80", "\u1f08\u0399"}, {"caf\u00e9 \u00fc", "CAF\u00c9 \u00dc"},
      {"ascii 1!", "ASCII 1!"},         {"\xff", "\ufffd"},
  };
  for (const auto& [text, raised] : upper) EXPECT_EQ(to_upper(text), raised) << text;

  // A capital sigma becomes the final form U+03C2 when a letter comes before it and none follows,
  // looking past marks such as the apostrophe. In the row with a letter after the apostrophe the
  // word goes on, so the sigma takes its usual form U+03C3.
  const std::pair<std::string_view, std::string_view> lower[] = {
      {"\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2"},  // A word-final sigma.
      {"\u03a3", "\u03c3"},                                      // Alone it is no word's end.
      {"\u0391\u03a3 \u0391\u03a3\u0391", "\u03b1\u03c2 \u03b1\u03c3\u03b1"},
      {"\u0391\u03a3'.", "\u03b1\u03c2'."},  // Punctuation inside words is skipped.
      {"\u0391\u03a3'\u0391", "\u03b1\u03c3'\u03b1"},
      {"\u0391\u03a3\uff07\u0391", "\u03b1\u03c3\uff07\u03b1"},
      {"\u0130", "i\u0307"},
      {"\u00c9COLE", "\u00e9cole"},
      {"MiXeD", "mixed"},
  };
  for (const auto& [text, lowered] : lower) EXPECT_EQ(to_lower(text), lowered) << text;

  EXPECT_EQ(upper_first("\u00e9lan vital"), "\u00c9lan vital");
  // Just the first character is raised, but with its full mapping, so one ß turns into two
  // capitals.
  EXPECT_EQ(upper_first("\u00dfa"), "SSa");
  EXPECT_EQ(upper_first(""), "");
}

}  // namespace
}  // namespace tarnwhisk::support
