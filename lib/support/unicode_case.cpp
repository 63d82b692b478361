/*
 * Maps text to lower or upper case where one character may become several or depend on its
 * neighbours, leaving the plain one-to-one cases to utf8proc. ASCII text takes a short way out in
 * both directions. `to_lower` first decodes the whole text, because a capital sigma needs a look
 * both ways through `ends_word`; `to_upper` needs no context and streams characters through
 * `append_upper` and its table. Ill-formed sequences come out as U+FFFD.
 */
#include <algorithm>
#include <ranges>

#include <utf8proc.h>

#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

// Its lower case is two characters, "i" and a combining dot above, which a one-to-one mapping
// cannot give.
constexpr char32_t kDottedCapitalI = 0x0130;
// The one character whose lower case depends on its place: "ς" at the end of a word, "σ"
// elsewhere.
constexpr char32_t kCapitalSigma = 0x03A3;

// An entry of the table below, which must stay sorted by `character` for the binary search in
// `append_upper`. `upper` only views its text, here literals that live as long as the program.
struct Expansion {
  char32_t character;
  std::u32string_view upper;
};

// The characters whose upper case is several characters, in order. utf8proc only maps one to one.
constexpr Expansion kExpansions[] = {
    {0x00DF, U"SS"},
    {0x0149, U"\u02BCN"},
    {0x01F0, U"J\u030C"},
    {0x0390, U"\u0399\u0308\u0301"},
    {0x03B0, U"\u03A5\u0308\u0301"},
    {0x0587, U"\u0535\u0552"},
    {0x1E96, U"H\u0331"},
    {0x1E97, U"T\u0308"},
    {0x1E98, U"W\u030A"},
    {0x1E99, U"Y\u030A"},
    {0x1E9A, U"A\u02BE"},
    {0x1F50, U"\u03A5\u0313"},
    {0x1F52, U"\u03A5\u0313\u0300"},
    {0x1F54, U"\u03A5\u0313\u0301"},
    {0x1F56, U"\u03A5\u0313\u0342"},
    {0x1F80, U"\u1F08\u0399"},
    {0x1F81, U"\u1F09\u0399"},
    {0x1F82, U"\u1F0A\u0399"},
    {0x1F83, U"\u1F0B\u0399"},
    {0x1F84, U"\u1F0C\u0399"},
    {0x1F85, U"\u1F0D\u0399"},
    {0x1F86, U"\u1F0E\u0399"},
    {0x1F87, U"\u1F0F\u0399"},
    {0x1F88, U"\u1F08\u0399"},
    {0x1F89, U"\u1F09\u0399"},
    {0x1F8A, U"\u1F0A\u0399"},
    {0x1F8B, U"\u1F0B\u0399"},
    {0x1F8C, U"\u1F0C\u0399"},
    {0x1F8D, U"\u1F0D\u0399"},
    {0x1F8E, U"\u1F0E\u0399"},
    {0x1F8F, U"\u1F0F\u0399"},
    {0x1F90, U"\u1F28\u0399"},
    {0x1F91, U"\u1F29\u0399"},
    {0x1F92, U"\u1F2A\u0399"},
    {0x1F93, U"\u1F2B\u0399"},
    {0x1F94, U"\u1F2C\u0399"},
    {0x1F95, U"\u1F2D\u0399"},
    {0x1F96, U"\u1F2E\u0399"},
    {0x1F97, U"\u1F2F\u0399"},
    {0x1F98, U"\u1F28\u0399"},
    {0x1F99, U"\u1F29\u0399"},
    {0x1F9A, U"\u1F2A\u0399"},
    {0x1F9B, U"\u1F2B\u0399"},
    {0x1F9C, U"\u1F2C\u0399"},
    {0x1F9D, U"\u1F2D\u0399"},
    {0x1F9E, U"\u1F2E\u0399"},
    {0x1F9F, U"\u1F2F\u0399"},
    {0x1FA0, U"\u1F68\u0399"},
    {0x1FA1, U"\u1F69\u0399"},
    {0x1FA2, U"\u1F6A\u0399"},
    {0x1FA3, U"\u1F6B\u0399"},
    {0x1FA4, U"\u1F6C\u0399"},
    {0x1FA5, U"\u1F6D\u0399"},
    {0x1FA6, U"\u1F6E\u0399"},
    {0x1FA7, U"\u1F6F\u0399"},
    {0x1FA8, U"\u1F68\u0399"},
    {0x1FA9, U"\u1F69\u0399"},
    {0x1FAA, U"\u1F6A\u0399"},
    {0x1FAB, U"\u1F6B\u0399"},
    {0x1FAC, U"\u1F6C\u0399"},
    {0x1FAD, U"\u1F6D\u0399"},
    {0x1FAE, U"\u1F6E\u0399"},
    {0x1FAF, U"\u1F6F\u0399"},
    {0x1FB2, U"\u1FBA\u0399"},
    {0x1FB3, U"\u0391\u0399"},
    {0x1FB4, U"\u0386\u0399"},
    {0x1FB6, U"\u0391\u0342"},
    {0x1FB7, U"\u0391\u0342\u0399"},
    {0x1FBC, U"\u0391\u0399"},
    {0x1FC2, U"\u1FCA\u0399"},
    {0x1FC3, U"\u0397\u0399"},
    {0x1FC4, U"\u0389\u0399"},
    {0x1FC6, U"\u0397\u0342"},
    {0x1FC7, U"\u0397\u0342\u0399"},
    {0x1FCC, U"\u0397\u0399"},
    {0x1FD2, U"\u0399\u0308\u0300"},
    {0x1FD3, U"\u0399\u0308\u0301"},
    {0x1FD6, U"\u0399\u0342"},
    {0x1FD7, U"\u0399\u0308\u0342"},
    {0x1FE2, U"\u03A5\u0308\u0300"},
    {0x1FE3, U"\u03A5\u0308\u0301"},
    {0x1FE4, U"\u03A1\u0313"},
    {0x1FE6, U"\u03A5\u0342"},
    {0x1FE7, U"\u03A5\u0308\u0342"},
    {0x1FF2, U"\u1FFA\u0399"},
    {0x1FF3, U"\u03A9\u0399"},
    {0x1FF4, U"\u038F\u0399"},
    {0x1FF6, U"\u03A9\u0342"},
    {0x1FF7, U"\u03A9\u0342\u0399"},
    {0x1FFC, U"\u03A9\u0399"},
    {0xFB00, U"FF"},
    {0xFB01, U"FI"},
    {0xFB02, U"FL"},
    {0xFB03, U"FFI"},
    {0xFB04, U"FFL"},
    {0xFB05, U"ST"},
    {0xFB06, U"ST"},
    {0xFB13, U"\u0544\u0546"},
    {0xFB14, U"\u0544\u0535"},
    {0xFB15, U"\u0544\u053B"},
    {0xFB16, U"\u054E\u0546"},
    {0xFB17, U"\u0544\u053D"},
};

void append_upper(std::string& out, char32_t character) {
  const auto* expansion = std::ranges::lower_bound(kExpansions, character, {}, &Expansion::character);
  // The search yields the first entry not below the character, so equality must be checked. U+FB01
  // is found and gives "FI"; for U+00E9 the search stops at 0x0149, and utf8proc maps it instead.
  if (expansion != std::end(kExpansions) && expansion->character == character) {
    out += to_utf8(expansion->upper);
  } else {
    append_utf8(out, utf8proc_toupper(static_cast<utf8proc_int32_t>(character)));
  }
}

utf8proc_category_t category_of(char32_t character) {
  return utf8proc_category(static_cast<utf8proc_int32_t>(character));
}

// Marks, modifiers and the punctuation that may stand inside a word.
bool is_case_ignorable(char32_t character) {
  // Some modifier letters, such as U+02B0, are also lowercase by `is_lowercase`. Being ignorable
  // comes first: `leads_to_cased_letter` skips them and never counts them as the cased letter it
  // looks for.
  switch (category_of(character)) {
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_SK: return true;
    default:
      return std::u32string_view(
                 U"'.:\u00B7\u0387\u055F\u05F4\u2018\u2019\u2024\u2027\uFE13\uFE52\uFE55\uFF07\uFF0E\uFF1A")
          .contains(character);
  }
}

// Whether the first character that is not case-ignorable is a cased letter.
template <std::ranges::input_range Characters>
bool leads_to_cased_letter(Characters&& characters) {
  const auto next = std::ranges::find_if_not(characters, is_case_ignorable);
  // Nothing left after the skipping, as at either end of the text, means no cased letter.
  // Titlecase letters need the extra test because neither `is_uppercase` nor `is_lowercase`
  // accepts them.
  return next != std::ranges::end(characters) &&
         (is_uppercase(*next) || is_lowercase(*next) || category_of(*next) == UTF8PROC_CATEGORY_LT);
}

// True when a cased letter comes before the character at `index` and none follows, ignorable
// characters aside. `index` must be below the size. In "ΑΣ." the full stop is skipped and the text
// ends, so the sigma is final; in "ΑΣ'Α" the apostrophe is skipped and a letter follows, so it is
// not. A sigma alone has nothing before it and is not final either.
bool ends_word(std::u32string_view characters, std::size_t index) {
  const std::u32string_view before = characters.substr(0, index);
  const std::u32string_view after = characters.substr(index + 1);
  // The part before is reversed so that the search starts next to the character and moves away
  // from it.
  return leads_to_cased_letter(before | std::views::reverse) && !leads_to_cased_letter(after);
}

}  // namespace

std::string to_lower(std::string_view text) {
  if (std::ranges::all_of(text, is_ascii)) return to_ascii_lower(text);
  const std::u32string characters = to_chars(text);
  std::string lowered;
  for (std::size_t index = 0; index < characters.size(); ++index) {
    const char32_t character = characters[index];
    if (character == kDottedCapitalI) {
      lowered += "i\u0307";
    } else if (character == kCapitalSigma && ends_word(characters, index)) {
      lowered += "ς";
    } else {
      append_utf8(lowered, utf8proc_tolower(static_cast<utf8proc_int32_t>(character)));
    }
  }
  return lowered;
}

std::string to_upper(std::string_view text) {
  if (std::ranges::all_of(text, is_ascii)) return to_ascii_upper(text);
  std::string raised;
  for (std::size_t position = 0; position < text.size();) append_upper(raised, next_char(text, position));
  return raised;
}

// Only the first character is decoded and mapped, and it may grow: "ßa" gives "SSa". The remaining
// bytes are copied as they are, even ill-formed ones. Empty text has an empty first part and stays
// empty.
std::string upper_first(std::string_view text) {
  const std::string_view first = first_chars(text, 1);
  return to_upper(first).append(text.substr(first.size()));
}

}  // namespace tarnwhisk::support
