/*
 * Adds the filters for base64, JSON, percent-decoding and random choice to an environment. The
 * text filters share on_text, which refuses a value that is not a string before the transform sees
 * it. Transforms that decode to raw bytes check that the result is UTF-8 before it becomes a
 * template value, and they report failures as plain errors of the filter.
 */
#include "template/filters.h"

#include "fake_data/rng.h"
#include "json/reader.h"
#include "support/base64.h"
#include "support/percent.h"
#include "support/unicode.h"

namespace tarnwhisk::templates {
namespace {

using jinja::Outcome;
using jinja::Value;

using jinja::plain_error;

// The index of the first byte that is not part of UTF-8 text, or none.
std::optional<std::size_t> first_invalid_byte(std::string_view bytes) {
  // The length of the valid start is also the index of the first bad byte: for the bytes `a` and
  // 0xFF it is 1.
  const std::size_t valid = support::valid_utf8_length(bytes);
  if (valid == bytes.size()) return std::nullopt;
  return valid;
}

Outcome<Value> decoded_text(Result<std::string> decoded) {
  if (!decoded) return plain_error("Base64 decode error: {}", decoded.error().text());
  if (const auto bad = first_invalid_byte(*decoded)) {
    return plain_error("UTF-8 decode error: invalid UTF-8 at byte index {}", *bad);
  }
  return Value(*std::move(decoded));
}

// The URL-safe alphabet is the standard one with "-" and "_" in place of "+" and "/", which it lacks.
Result<std::string> base64url_decode(std::string_view text) {
  std::string standard(text);
  for (std::size_t offset = 0; offset < standard.size(); ++offset) {
    char& symbol = standard[offset];
    // These must be refused before the replacement below, which would otherwise make `+` and `-`
    // decode alike. Replacement is one for one, so offsets in later errors also fit the caller's
    // text.
    if (symbol == '+' || symbol == '/') {
      return fail("Invalid symbol {}, offset {}.", static_cast<unsigned char>(symbol), offset);
    }
    if (symbol == '-') symbol = '+';
    if (symbol == '_') symbol = '/';
  }
  return support::base64_decode(standard);
}

std::string base64url_encode_padded(std::string_view bytes) {
  std::string text = support::base64_encode(bytes);
  // Only the two symbols change; any padding from base64_encode stays.
  for (char& symbol : text) {
    if (symbol == '+') symbol = '-';
    if (symbol == '/') symbol = '_';
  }
  return text;
}

// A filter of one string that ignores its arguments.
template <typename Transform>
jinja::Filter on_text(Transform transform) {
  return [transform](const Value& input, const jinja::Arguments&) -> Outcome<Value> {
    return transform(TRY(jinja::expect_string(input)));
  };
}

Outcome<Value> json_decode(std::string_view text) {
  auto parsed = json::parse(text);
  if (!parsed) return plain_error("JSON parse error: {}", parsed.error().display());
  return jinja::from_json(*parsed);
}

Outcome<Value> urldecode(std::string_view text) {
  std::string decoded = support::percent_decode(text);
  if (const auto bad = first_invalid_byte(decoded)) {
    // The index counts decoded bytes, so `a%FF` fails at index 1.
    return plain_error("URL decode error: invalid UTF-8 at byte index {}", *bad);
  }
  return Value(std::move(decoded));
}

Outcome<Value> random_choice(const Value& input, const jinja::Arguments&) {
  const jinja::Array* items = TRY(jinja::expect_array(input));
  // An empty array has no index to draw, so it must be refused before random_range is called.
  if (items->empty()) return plain_error("random_choice filter requires a non-empty array");
  return (*items)[fake_data::TarnRng().random_range(items->size())];
}

}  // namespace

void add_own_filters(jinja::Environment& environment) {
  environment.add_filter("base64_encode",
                         on_text([](std::string_view text) -> Outcome<Value> { return support::base64_encode(text); }));
  // What this filter renders as a whole body is sent as the bytes it encodes.
  environment.mark("base64_encode");
  environment.add_filter("base64_decode",
                         on_text([](std::string_view text) { return decoded_text(support::base64_decode(text)); }));
  environment.add_filter("base64_encode_urlsafe", on_text([](std::string_view text) -> Outcome<Value> {
                           return base64url_encode_padded(text);
                         }));
  // base64url_decode only translates the alphabet; decoded_text gives both decoding filters the
  // same errors and the same UTF-8 check.
  environment.add_filter("base64_decode_urlsafe",
                         on_text([](std::string_view text) { return decoded_text(base64url_decode(text)); }));
  environment.add_filter("json_decode", on_text(json_decode));
  environment.add_filter("urldecode", on_text(urldecode));
  environment.add_filter("random_choice", random_choice);
}

}  // namespace tarnwhisk::templates
