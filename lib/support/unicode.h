// UTF-8, Unicode character classes and full case mapping. A "character" is a Unicode scalar value.
//
// Every function is safe on text that is not UTF-8: there, each ill-formed sequence reads as U+FFFD.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwhisk::support {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character at byte `position`, which must be inside `text` and is moved past it.
char32_t next_char(std::string_view text, std::size_t& position);

void append_utf8(std::string& out, char32_t character);

std::u32string to_chars(std::string_view text);
std::string to_utf8(std::u32string_view characters);

// The length of the longest prefix that is well-formed.
std::size_t valid_utf8_length(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return valid_utf8_length(bytes) == bytes.size(); }

// `bytes` with each ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Each byte as the character of its number, U+0000 to U+00FF, as Latin-1 reads bytes; in UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// The reverse: each character of `text` as the byte of its number, when `text` is UTF-8 of characters below U+0100.
std::optional<std::string> utf8_to_latin1(std::string_view text);

std::size_t char_count(std::string_view text);

// The first `count` characters, or all of them.
std::string_view first_chars(std::string_view text, std::size_t count);

// The longest prefix of at most `size` bytes that splits no character.
std::string_view cut_at_char_boundary(std::string_view text, std::size_t size);

bool is_whitespace(char32_t character);
bool is_alphabetic(char32_t character);
bool is_numeric(char32_t character);
bool is_alphanumeric(char32_t character);
bool is_uppercase(char32_t character);
bool is_lowercase(char32_t character);
bool is_control(char32_t character);
// Whether a character shows as itself: no control, format, surrogate, private-use or unassigned character, and no
// separator but the space.
bool is_printable(char32_t character);

// Full mappings: "ß" becomes "SS", and a sigma that ends a word becomes "ς".
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);

// `text` with its first character in upper case and the rest unchanged.
std::string upper_first(std::string_view text);

}  // namespace tarnwhisk::support
