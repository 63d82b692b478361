#include "support/unicode.h"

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
  const auto lead = static_cast<unsigned char>(text[position++]);
  if (lead < 0x80) return lead;
  if (lead < 0xC2 || lead > 0xF4) return std::nullopt;

  // The bounds of the second byte rule out overlong forms, surrogates and anything past U+10FFFF.
  unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  int remaining = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t character = lead & (0x3F >> remaining);
  for (; remaining > 0; --remaining, ++position, lowest = 0x80, highest = 0xBF) {
    if (position == text.size()) return std::nullopt;
    const auto byte = static_cast<unsigned char>(text[position]);
    if (byte < lowest || byte > highest) return std::nullopt;
    character = character << 6 | (byte & 0x3F);
  }
  return character;
}

bool starts_with_eight_ascii(std::string_view bytes) {
  std::uint64_t word = 0;
  if (bytes.size() < sizeof word) return false;
  std::memcpy(&word, bytes.data(), sizeof word);
  return (word & 0x8080808080808080) == 0;
}

bool is_in_categories(char32_t character, utf8proc_category_t first, utf8proc_category_t last) {
  const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(character));
  return category >= first && category <= last;
}

bool is_in_category(char32_t character, utf8proc_category_t category) {
  return is_in_categories(character, category, category);
}

bool has_upper_form(char32_t character) {
  return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(character))) != character;
}

bool has_lower_form(char32_t character) {
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(character))) != character;
}

}  // namespace

char32_t next_char(std::string_view text, std::size_t& position) {
  return decode(text, position).value_or(kReplacementCharacter);
}

void append_utf8(std::string& out, char32_t character) {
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
    const std::size_t start = position;
    if (starts_with_eight_ascii(bytes.substr(position))) {
      position += 8;
    } else if (!decode(bytes, position)) {
      return start;
    }
  }
  return bytes.size();
}

std::string to_valid_utf8(std::string_view bytes) {
  std::size_t position = valid_utf8_length(bytes);
  std::string text(bytes.substr(0, position));
  while (position < bytes.size()) append_utf8(text, next_char(bytes, position));
  return text;
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t position = 0; position < text.size(); ++count) decode(text, position);
  return count;
}

std::string_view first_chars(std::string_view text, std::size_t count) {
  std::size_t position = 0;
  for (; count > 0 && position < text.size(); --count) decode(text, position);
  return text.substr(0, position);
}

std::string_view cut_at_char_boundary(std::string_view text, std::size_t size) {
  while (size > 0 && size < text.size() && is_continuation(text[size])) --size;
  return text.substr(0, size);
}

bool is_whitespace(char32_t character) {
  if (character < 0x80) return character == ' ' || (character >= '\t' && character <= '\r');
  return character == 0x85 || is_in_categories(character, UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_ZP);
}

// Spacing marks are the vowel signs of many scripts, and so belong to their words.
bool is_alphabetic(char32_t character) {
  if (character < 0x80) return is_ascii_alpha(static_cast<char>(character));
  return is_in_categories(character, UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LO) ||
         is_in_category(character, UTF8PROC_CATEGORY_NL) || is_in_category(character, UTF8PROC_CATEGORY_MC) ||
         has_upper_form(character) || has_lower_form(character);
}

bool is_numeric(char32_t character) { return is_in_categories(character, UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NO); }

bool is_alphanumeric(char32_t character) { return is_alphabetic(character) || is_numeric(character); }

bool is_uppercase(char32_t character) {
  return is_in_category(character, UTF8PROC_CATEGORY_LU) ||
         (has_lower_form(character) && !is_in_category(character, UTF8PROC_CATEGORY_LT));
}

bool is_lowercase(char32_t character) {
  return is_in_category(character, UTF8PROC_CATEGORY_LL) ||
         (has_upper_form(character) && !is_in_category(character, UTF8PROC_CATEGORY_LT));
}

bool is_control(char32_t character) { return character < 0x20 || (character >= 0x7F && character <= 0x9F); }

}  // namespace tarnwhisk::support
