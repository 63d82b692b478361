/*
 * Escapes bytes as "%XX" and reads them back, one byte at a time with no regard to characters. One
 * encoder escapes all but a kept set, the other only a given set beside controls and non-ASCII
 * bytes. The form functions add the swap between space and "+", and the order of their steps keeps
 * a literal plus intact.
 */
#include "support/percent.h"

#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

void append_escape(std::string& out, char byte) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  // Through unsigned, since a negative `char` would give an index outside the digits: 0xE9 becomes
  // 14 and 9, "%E9".
  const auto value = static_cast<unsigned char>(byte);
  out += {'%', kDigits[value >> 4], kDigits[value & 0xF]};
}

std::string encode_all_but(std::string_view bytes, std::string_view kept_marks) {
  std::string text;
  for (const char byte : bytes) {
    if (is_ascii_alnum(byte) || kept_marks.contains(byte)) {
      text += byte;
    } else {
      append_escape(text, byte);
    }
  }
  return text;
}

}  // namespace

std::string percent_encode(std::string_view bytes) { return encode_all_but(bytes, "-._~"); }

void append_percent_encoded(std::string& out, std::string_view bytes, std::string_view escaped) {
  for (const char byte : bytes) {
    if (!is_ascii(byte) || is_control(byte) || escaped.contains(byte)) {
      append_escape(out, byte);
    } else {
      out += byte;
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    const bool has_room = text[index] == '%' && index + 2 < text.size();
    const auto high = has_room ? hex_digit_value(text[index + 1]) : std::nullopt;
    const auto low = has_room ? hex_digit_value(text[index + 2]) : std::nullopt;
    if (high && low) {
      bytes += static_cast<char>(*high << 4 | *low);
      // Skips the two digits. Decoded output is not looked at again, so "%2541" gives "%41".
      index += 2;
    } else {
      bytes += text[index];
    }
  }
  return bytes;
}

// Spaces pass the encoder unescaped and then become "+"; a plus in the text is "%2B" by then, so
// the two cannot be confused.
std::string form_encode(std::string_view text) { return replace_all(encode_all_but(text, "*-._ "), " ", "+"); }

// Pluses turn into spaces before decoding; done afterwards, the "+" from "%2B" would be lost too.
std::string form_decode(std::string_view text) { return to_valid_utf8(percent_decode(replace_all(text, "+", " "))); }

std::vector<std::pair<std::string, std::string>> parse_form(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  // The query is cut up before decoding, so an escaped "%26" or "%3D" stays part of its name or
  // value.
  for (const std::string_view piece : split(query, "&")) {
    if (piece.empty()) continue;
    const auto [name, value] = split_once(piece, "=").value_or(Halves(piece, ""));
    pairs.emplace_back(form_decode(name), form_decode(value));
  }
  return pairs;
}

}  // namespace tarnwhisk::support
