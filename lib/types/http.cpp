/*
 * Holds request methods and headers in the form that criteria compare. Names are checked or
 * lowered on the way in, so that later lookups are plain comparisons. Header values are brought to
 * UTF-8 text by one of two routes, depending on whether they came as wire bytes or as text, and
 * both end in the same list of entries.
 */
#include "types/http.h"

#include <algorithm>
#include <array>
#include <ranges>

#include "support/ascii.h"
#include "support/unicode.h"

namespace tarnwhisk::types {
namespace {

// `Method::name` indexes this table by enumerator, so the order must be that of
// `Method::Standard`.
constexpr std::array<std::pair<std::string_view, Method::Standard>, 10> kStandardNames{{
    {"GET", Method::Standard::Get},
    {"PUT", Method::Standard::Put},
    {"POST", Method::Standard::Post},
    {"HEAD", Method::Standard::Head},
    {"PATCH", Method::Standard::Patch},
    {"QUERY", Method::Standard::Query},
    {"TRACE", Method::Standard::Trace},
    {"DELETE", Method::Standard::Delete},
    {"OPTIONS", Method::Standard::Options},
    {"CONNECT", Method::Standard::Connect},
}};

constexpr bool is_token_char(char c) {
  return support::is_ascii_alnum(c) || std::string_view("!#$%&'*+-.^_`|~").contains(c);
}

}  // namespace

Result<Method> Method::parse(std::string_view text) {
  for (const auto& [name, standard] : kStandardNames) {
    if (text == name) return Method(standard);
  }
  if (!is_token(text)) return fail("invalid HTTP method");
  Method method(Standard::Extension);
  method.extension_ = std::string(text);
  return method;
}

std::string_view Method::name() const {
  // `Extension` comes after the ten named methods and has no row in the table, so it must be
  // handled before the lookup.
  if (standard_ == Standard::Extension) return extension_;
  return kStandardNames[static_cast<std::size_t>(standard_)].first;
}

// The test for empty text is needed because `all_of` holds for an empty range.
bool is_token(std::string_view text) { return !text.empty() && std::ranges::all_of(text, is_token_char); }

Result<std::string> parse_header_name(std::string_view text) {
  if (text.size() > 65535 || !is_token(text)) return fail("invalid HTTP header name");
  return support::to_ascii_lower(text);
}

HeaderMap::HeaderMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
  for (const auto& [name, value] : entries) add(name, value);
}

void HeaderMap::add(std::string_view name, std::string_view value) {
  // A repeated name gets an entry of its own, which is what makes `first` and `last` differ.
  entries_.emplace_back(support::to_ascii_lower(name), std::string(value));
}

void HeaderMap::add_received(std::string_view name, std::string_view bytes) {
  if (std::ranges::all_of(bytes, support::is_ascii)) {
    add(name, bytes);
  } else {
    // The byte E9 becomes "é", stored as the two bytes C3 A9.
    add(name, support::latin1_to_utf8(bytes));
  }
}

void HeaderMap::add_text(std::string_view name, std::string_view text) {
  if (std::ranges::all_of(text, support::is_ascii) || support::utf8_to_latin1(text)) {
    add(name, text);
  } else {
    // "€" lies above U+00FF, so its bytes E2 82 AC are stored as three characters.
    add_received(name, text);
  }
}

// The view points into the stored entry, so adding another header may invalidate it.
std::optional<std::string_view> HeaderMap::first(std::string_view lower_name) const {
  for (const auto& [name, value] : entries_) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

std::optional<std::string_view> HeaderMap::last(std::string_view lower_name) const {
  for (const auto& [name, value] : std::views::reverse(entries_)) {
    if (name == lower_name) return value;
  }
  return std::nullopt;
}

bool is_visible_ascii(std::string_view value) {
  return std::ranges::all_of(value, [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

bool is_header_text(std::string_view value) {
  // Where `char` is signed, bytes from 0x80 up are negative. Without the cast they would count as
  // controls, and text such as "é" would be refused.
  const auto is_control = [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; };
  return std::ranges::none_of(value, is_control) && support::is_valid_utf8(value);
}

}  // namespace tarnwhisk::types
