/*
 * Decodes and encodes UTF-8 and classifies characters. The functions that read text character by
 * character rest on `decode`, which moves a byte position forward and tells an ill-formed sequence
 * from a character; `next_char` turns the former into U+FFFD for callers that need no such
 * distinction. Encoding goes through `append_utf8`. The classifiers combine utf8proc's general
 * categories with sorted tables for the characters that categories alone miss, and several answer
 * ASCII first without a lookup. Nothing is kept between calls except the constant tables.
 */
#include "support/unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include <utf8proc.h>

#include "support/ascii.h"

namespace tarnwhisk::support {
namespace {

constexpr bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// None for an ill-formed sequence, of which the longest part that could have begun a character is passed.
std::optional<char32_t> decode(std::string_view text, std::size_t& position) {
  // Reads without a check, so `position` must be inside the text. It moves even when the lead byte
  // is refused, which is what lets every loop over `decode` end.
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) return lead;
  // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 could only begin overlong forms, and
  // leads above 0xF4 would pass U+10FFFF.
  if (lead < 0xC2 || lead > 0xF4) return std::nullopt;

  // The bounds of the second byte rule out overlong forms, surrogates and anything past U+10FFFF.
  unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  // The number of bytes after the lead, which also sets how many of the lead's bits count: the
  // mask below is 0x1F, 0x0F or 0x07 for one, two or three.
  int remaining = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t character = lead & (0x3F >> remaining);
  // The special bounds hold for the second byte alone; later ones may be anything from 0x80 to
  // 0xBF. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
  for (; remaining > 0; --remaining, ++position, lowest = 0x80, highest = 0xBF) {
    if (position == text.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[position]);
    // The offending byte is not passed, since it may begin the next character: E2 82 41 reads as
    // one ill-formed sequence and then "A".
    if (byte < lowest || byte > highest) return std::nullopt;
    character = character << 6 | (byte & 0x3F);
  }
  return character;
}

// Tests eight bytes at once by their high bits, so byte order does not matter. The copy avoids a
// misaligned read, and fewer than eight bytes give false, leaving the tail to `decode`.
bool starts_with_eight_ascii(std::string_view bytes) {
  std::uint64_t word = 0;
  if (bytes.size() < sizeof word) return false;
  std::memcpy(&word, bytes.data(), sizeof word);
  return (word & 0x8080808080808080) == 0;
}

// Both bounds are inclusive. Tables of these must be sorted and free of overlaps, because `is_in`
// searches them by halves.
struct Range {
  char32_t first;
  char32_t last;
};

// The characters that the Unicode properties Alphabetic, Lowercase and Uppercase add to the letters of their general
// categories (Unicode 14): vowel signs and other marks that belong to words, circled and squared letters, modifier
// letters.
constexpr Range kOtherAlphabetic[] = {
    {0x345, 0x345},     {0x5B0, 0x5BD},     {0x5BF, 0x5BF},     {0x5C1, 0x5C2},     {0x5C4, 0x5C5},
    {0x5C7, 0x5C7},     {0x610, 0x61A},     {0x64B, 0x657},     {0x659, 0x65F},     {0x670, 0x670},
    {0x6D6, 0x6DC},     {0x6E1, 0x6E4},     {0x6E7, 0x6E8},     {0x6ED, 0x6ED},     {0x711, 0x711},
    {0x730, 0x73F},     {0x7A6, 0x7B0},     {0x816, 0x817},     {0x81B, 0x823},     {0x825, 0x827},
    {0x829, 0x82C},     {0x8D4, 0x8DF},     {0x8E3, 0x8E9},     {0x8F0, 0x903},     {0x93A, 0x93B},
    {0x93E, 0x94C},     {0x94E, 0x94F},     {0x955, 0x957},     {0x962, 0x963},     {0x981, 0x983},
    {0x9BE, 0x9C4},     {0x9C7, 0x9C8},     {0x9CB, 0x9CC},     {0x9D7, 0x9D7},     {0x9E2, 0x9E3},
    {0xA01, 0xA03},     {0xA3E, 0xA42},     {0xA47, 0xA48},     {0xA4B, 0xA4C},     {0xA51, 0xA51},
    {0xA70, 0xA71},     {0xA75, 0xA75},     {0xA81, 0xA83},     {0xABE, 0xAC5},     {0xAC7, 0xAC9},
    {0xACB, 0xACC},     {0xAE2, 0xAE3},     {0xAFA, 0xAFC},     {0xB01, 0xB03},     {0xB3E, 0xB44},
    {0xB47, 0xB48},     {0xB4B, 0xB4C},     {0xB56, 0xB57},     {0xB62, 0xB63},     {0xB82, 0xB82},
    {0xBBE, 0xBC2},     {0xBC6, 0xBC8},     {0xBCA, 0xBCC},     {0xBD7, 0xBD7},     {0xC00, 0xC03},
    {0xC3E, 0xC44},     {0xC46, 0xC48},     {0xC4A, 0xC4C},     {0xC55, 0xC56},     {0xC62, 0xC63},
    {0xC81, 0xC83},     {0xCBE, 0xCC4},     {0xCC6, 0xCC8},     {0xCCA, 0xCCC},     {0xCD5, 0xCD6},
    {0xCE2, 0xCE3},     {0xD00, 0xD03},     {0xD3E, 0xD44},     {0xD46, 0xD48},     {0xD4A, 0xD4C},
    {0xD57, 0xD57},     {0xD62, 0xD63},     {0xD81, 0xD83},     {0xDCF, 0xDD4},     {0xDD6, 0xDD6},
    {0xDD8, 0xDDF},     {0xDF2, 0xDF3},     {0xE31, 0xE31},     {0xE34, 0xE3A},     {0xE4D, 0xE4D},
    {0xEB1, 0xEB1},     {0xEB4, 0xEB9},     {0xEBB, 0xEBC},     {0xECD, 0xECD},     {0xF71, 0xF81},
    {0xF8D, 0xF97},     {0xF99, 0xFBC},     {0x102B, 0x1036},   {0x1038, 0x1038},   {0x103B, 0x103E},
    {0x1056, 0x1059},   {0x105E, 0x1060},   {0x1062, 0x1064},   {0x1067, 0x106D},   {0x1071, 0x1074},
    {0x1082, 0x108D},   {0x108F, 0x108F},   {0x109A, 0x109D},   {0x1712, 0x1713},   {0x1732, 0x1733},
    {0x1752, 0x1753},   {0x1772, 0x1773},   {0x17B6, 0x17C8},   {0x1885, 0x1886},   {0x18A9, 0x18A9},
    {0x1920, 0x192B},   {0x1930, 0x1938},   {0x1A17, 0x1A1B},   {0x1A55, 0x1A5E},   {0x1A61, 0x1A74},
    {0x1ABF, 0x1AC0},   {0x1ACC, 0x1ACE},   {0x1B00, 0x1B04},   {0x1B35, 0x1B43},   {0x1B80, 0x1B82},
    {0x1BA1, 0x1BA9},   {0x1BAC, 0x1BAD},   {0x1BE7, 0x1BF1},   {0x1C24, 0x1C36},   {0x1DE7, 0x1DF4},
    {0x24B6, 0x24E9},   {0x2DE0, 0x2DFF},   {0xA674, 0xA67B},   {0xA69E, 0xA69F},   {0xA802, 0xA802},
    {0xA80B, 0xA80B},   {0xA823, 0xA827},   {0xA880, 0xA881},   {0xA8B4, 0xA8C3},   {0xA8C5, 0xA8C5},
    {0xA8FF, 0xA8FF},   {0xA926, 0xA92A},   {0xA947, 0xA952},   {0xA980, 0xA983},   {0xA9B4, 0xA9BF},
    {0xA9E5, 0xA9E5},   {0xAA29, 0xAA36},   {0xAA43, 0xAA43},   {0xAA4C, 0xAA4D},   {0xAA7B, 0xAA7D},
    {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB4},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABE},   {0xAAEB, 0xAAEF},
    {0xAAF5, 0xAAF5},   {0xABE3, 0xABEA},   {0xFB1E, 0xFB1E},   {0x10376, 0x1037A}, {0x10A01, 0x10A03},
    {0x10A05, 0x10A06}, {0x10A0C, 0x10A0F}, {0x10D24, 0x10D27}, {0x10EAB, 0x10EAC}, {0x11000, 0x11002},
    {0x11038, 0x11045}, {0x11073, 0x11074}, {0x11082, 0x11082}, {0x110B0, 0x110B8}, {0x110C2, 0x110C2},
    {0x11100, 0x11102}, {0x11127, 0x11132}, {0x11145, 0x11146}, {0x11180, 0x11182}, {0x111B3, 0x111BF},
    {0x111CE, 0x111CF}, {0x1122C, 0x11234}, {0x11237, 0x11237}, {0x1123E, 0x1123E}, {0x112DF, 0x112E8},
    {0x11300, 0x11303}, {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134C}, {0x11357, 0x11357},
    {0x11362, 0x11363}, {0x11435, 0x11441}, {0x11443, 0x11445}, {0x114B0, 0x114C1}, {0x115AF, 0x115B5},
    {0x115B8, 0x115BE}, {0x115DC, 0x115DD}, {0x11630, 0x1163E}, {0x11640, 0x11640}, {0x116AB, 0x116B5},
    {0x1171D, 0x1172A}, {0x1182C, 0x11838}, {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193C},
    {0x11940, 0x11940}, {0x11942, 0x11942}, {0x119D1, 0x119D7}, {0x119DA, 0x119DF}, {0x119E4, 0x119E4},
    {0x11A01, 0x11A0A}, {0x11A35, 0x11A39}, {0x11A3B, 0x11A3E}, {0x11A51, 0x11A5B}, {0x11A8A, 0x11A97},
    {0x11C2F, 0x11C36}, {0x11C38, 0x11C3E}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6}, {0x11D31, 0x11D36},
    {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D41}, {0x11D43, 0x11D43}, {0x11D47, 0x11D47},
    {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91}, {0x11D93, 0x11D96}, {0x11EF3, 0x11EF6}, {0x16F4F, 0x16F4F},
    {0x16F51, 0x16F87}, {0x16F8F, 0x16F92}, {0x16FF0, 0x16FF1}, {0x1BC9E, 0x1BC9E}, {0x1E000, 0x1E006},
    {0x1E008, 0x1E018}, {0x1E01B, 0x1E021}, {0x1E023, 0x1E024}, {0x1E026, 0x1E02A}, {0x1E947, 0x1E947},
    {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189}};
// Holds what `is_lowercase` cannot learn from category Ll, such as the small Roman numerals 0x2170
// to 0x217F, which are letter numbers (Nl).
constexpr Range kOtherLowercase[] = {
    {0xAA, 0xAA},     {0xBA, 0xBA},     {0x2B0, 0x2B8},     {0x2C0, 0x2C1},     {0x2E0, 0x2E4},     {0x345, 0x345},
    {0x37A, 0x37A},   {0x1D2C, 0x1D6A}, {0x1D78, 0x1D78},   {0x1D9B, 0x1DBF},   {0x2071, 0x2071},   {0x207F, 0x207F},
    {0x2090, 0x209C}, {0x2170, 0x217F}, {0x24D0, 0x24E9},   {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},
    {0xA7F8, 0xA7F9}, {0xAB5C, 0xAB5F}, {0x10780, 0x10780}, {0x10783, 0x10785}, {0x10787, 0x107B0}, {0x107B2, 0x107BA}};
// The counterpart for `is_uppercase`: the capital Roman numerals, for one, are Nl and not Lu.
constexpr Range kOtherUppercase[] = {
    {0x2160, 0x216F}, {0x24B6, 0x24CF}, {0x1F130, 0x1F149}, {0x1F150, 0x1F169}, {0x1F170, 0x1F189}};

template <std::size_t N>
bool is_in(const Range (&ranges)[N], char32_t character) {
  // Finds the first range that does not end before the character; only that one can hold it. For
  // 0x5BE in `kOtherAlphabetic` this is {0x5BF, 0x5BF}, which begins too late, so the answer is
  // no.
  const Range* range = std::ranges::lower_bound(ranges, character, {}, &Range::last);
  return range != std::end(ranges) && range->first <= character;
}

// Relies on the order of utf8proc's category constants, in which related categories are
// neighbours: Lu, Ll, Lt, Lm, Lo, then the marks, the numbers, punctuation, symbols, separators
// and the C group. Cn stands apart, before all of them.
bool is_in_categories(char32_t character, utf8proc_category_t first, utf8proc_category_t last) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
  return category >= first && category <= last;
}

bool is_in_category(char32_t character, utf8proc_category_t category) {
  return is_in_categories(character, category, category);
}

}  // namespace

char32_t next_char(std::string_view text, std::size_t& position) {
  return decode(text, position).value_or(kReplacementCharacter);
}

void append_utf8(std::string& out, char32_t character) {
  // Four bytes are the longest UTF-8 form. utf8proc returns how many it wrote and adds no
  // terminating zero, so the size must go along to `append`.
  utf8proc_uint8_t bytes[4];
  const auto size = utf8proc_encode_char(static_cast<utf8proc_int32_t>(character), bytes);
  out.append(reinterpret_cast<const char*>(bytes), size);
}

std::u32string to_chars(std::string_view text) {
  std::u32string characters;
  for (std::size_t position = 0; position < text.size();) characters += next_char(text, position);
  return characters;
}

std::string to_utf8(std::u32string_view characters) {
  std::string text;
  for (const char32_t character : characters) append_utf8(text, character);
  return text;
}

std::size_t valid_utf8_length(std::string_view bytes) {
  for (std::size_t position = 0; position < bytes.size();) {
    // `decode` moves the position even when it fails, so the start is kept to return the end of
    // the well-formed part: "ab" followed by FF gives 2.
    const std::size_t start = position;
    if (starts_with_eight_ascii(bytes.substr(position))) {
      // The position is at the start of a character here, and eight ASCII bytes are eight whole
      // characters, so the jump lands on a start again.
      position += 8;
    } else if (!decode(bytes, position)) {
      return start;
    }
  }
  return bytes.size();
}

std::string to_valid_utf8(std::string_view bytes) {
  // The well-formed prefix is copied in one piece, so valid text never enters the loop; from the
  // first fault on, each character is decoded and encoded again.
  std::size_t position = valid_utf8_length(bytes);
  std::string text(bytes.substr(0, position));
  while (position < bytes.size()) append_utf8(text, next_char(bytes, position));
  return text;
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string text;
  // The exact size of the result: ASCII bytes stay single, and the characters U+0080 to U+00FF
  // take two bytes each.
  text.reserve(bytes.size() +
               static_cast<std::size_t>(std::ranges::count_if(bytes, [](char c) { return !is_ascii(c); })));
  // Without the cast to `unsigned char`, a byte from 0x80 up would be sign-extended where `char`
  // is signed. With it, E9 becomes U+00E9, written as C3 A9.
  for (const char c : bytes) append_utf8(text, static_cast<unsigned char>(c));
  return text;
}

std::optional<std::string> utf8_to_latin1(std::string_view text) {
  std::string bytes;
  // Enough in any case, since each character takes at least one byte in `text` and exactly one in
  // the result.
  bytes.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    const std::optional<char32_t> character = decode(text, position);
    // One character that does not fit fails the whole text: C3 A9 gives E9, but a euro sign,
    // U+20AC, gives none.
    if (!character || *character > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(*character));
  }
  return bytes;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  // An ill-formed sequence counts as one, so the count equals the length of `to_chars` for the
  // same text.
  for (std::size_t position = 0; position < text.size(); ++count) decode(text, position);
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t position = 0;
  for (; count > 0 && position < text.size(); --count) decode(text, position);
  return text.substr(0, position);
}

// Looks at the first byte left out: if it is a continuation byte, the cut is inside a character
// and moves back to its lead. For C3 A9 and a size of 1 the result is empty. A size at or past the
// end skips the loop, and `substr` returns the whole text.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t size) {
  while (size > 0 && size < text.size() && is_continuation(text[size])) --size;
  return text.substr(0, size);
}

bool is_whitespace(char32_t character) {
  if (character < 0x80) return character == ' ' || (character >= '\t' && character <= '\r');
  // U+0085 (next line) is a control character by category, so it needs its own test. The range
  // covers the space, line and paragraph separators.
  return character == 0x85 || is_in_categories(character, UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_ZP);
}

bool is_alphabetic(char32_t character) {
  if (character < 0x80) return is_ascii_alpha(static_cast<char>(character));
  // The range takes in all five letter categories, Lu to Lo. Letter numbers and the table then add
  // what the Alphabetic property has beyond them.
  return is_in_categories(character, UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LO) ||
         is_in_category(character, UTF8PROC_CATEGORY_NL) || is_in(kOtherAlphabetic, character);
}

// Decimal digits, letter numbers and other numbers, so "½" counts too. A Roman numeral such as
// U+2167 is both numeric and alphabetic.
bool is_numeric(char32_t character) { return is_in_categories(character, UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NO); }

bool is_alphanumeric(char32_t character) { return is_alphabetic(character) || is_numeric(character); }

// Titlecase letters (Lt), such as U+01C5, are neither upper nor lower case here; code that wants
// all cased letters must test for Lt as well.
bool is_uppercase(char32_t character) {
  return is_in_category(character, UTF8PROC_CATEGORY_LU) || is_in(kOtherUppercase, character);
}

bool is_lowercase(char32_t character) {
  return is_in_category(character, UTF8PROC_CATEGORY_LL) || is_in(kOtherLowercase, character);
}

bool is_control(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

bool is_printable(char32_t character) {
  if (character < 0x80) return character >= 0x20 && character < 0x7F;
  // Zs to Co spans separators, controls, format characters, surrogates and private use; Cn lies
  // outside that span and is tested apart. U+00A0 is therefore not printable, while U+FFFD, a
  // symbol, is.
  return !is_in_category(character, UTF8PROC_CATEGORY_CN) &&
         !is_in_categories(character, UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_CO);
}

}  // namespace tarnwhisk::support
