/*
 * Checks header names and values a byte at a time against two tables built at compile time, and
 * leaves host values to the URL code. The functions keep no state and can be called from any
 * thread.
 */
#include "net/headers.h"

#include <algorithm>
#include <array>

#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"
#include "support/url.h"

namespace tarnwhisk::net {

namespace {

constexpr std::array<bool, 256> kTokenCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 128; ++c) table[c] = support::is_ascii_alnum(static_cast<char>(c));
  for (const char c : std::string_view("!#$%&'*+-.^_`|~")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Any byte but the controls, tab excepted, and DEL.
constexpr std::array<bool, 256> kValueCharacters = [] {
  std::array<bool, 256> table{};
  // Bytes from 0x80 up pass, so Latin-1 and UTF-8 values are both valid. The counter is an `int`
  // because an 8-bit one would never reach 256.
  for (int c = 0; c < 256; ++c) table[c] = c == '\t' || (c >= 0x20 && c != 0x7f);
  return table;
}();

}  // namespace

bool is_token(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_token_char); }

bool is_token_char(char c) { return kTokenCharacters[static_cast<unsigned char>(c)]; }

// An empty value is valid, unlike an empty token. The cast keeps bytes from 0x80 up from becoming
// negative indexes where `char` is signed.
bool is_header_value(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return kValueCharacters[static_cast<unsigned char>(c)]; });
}

std::string outgoing_header_value(std::string_view text) {
  if (std::ranges::all_of(text, support::is_ascii)) return std::string(text);
  // "é" (C3 A9) goes out as the single byte E9, while "€", above U+00FF, has no Latin-1 form and
  // keeps its UTF-8 bytes.
  return support::utf8_to_latin1(text).value_or(std::string(text));
}

bool is_host_value(std::string_view text) { return !text.contains('@') && support::check_authority(text).has_value(); }

bool are_valid_headers(const Headers& headers) {
  return std::ranges::all_of(
      headers, [](const Header& header) { return is_token(header.name) && is_header_value(header.value); });
}

bool is_connection_header(std::string_view lower_name) {
  return support::is_one_of(lower_name,
                            {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "upgrade"});
}

}  // namespace tarnwhisk::net
