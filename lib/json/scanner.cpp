/*
 * Reads or skips JSON in a forward pass over borrowed text, with `position_` as the cursor that
 * every step shares. Whole values are built by `read_into`, which recurses through `read_elements`
 * and `read_members`; these take the same steps in as an outside caller: `enter`, then
 * `next_element` or `next_key`, then the matching leave. `just_entered_` carries from `enter` to
 * the next question whether a comma is due. Skipping is a loop with its own stack of closing
 * brackets, and leaves `depth_` alone. Strings with escapes are decoded into the one buffer
 * `unescaped_`, so reading another may overwrite the last.
 */
#include "json/scanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "support/ascii.h"
#include "support/number.h"
#include "support/unicode.h"

namespace tarnwhisk::json {
namespace {

constexpr std::string_view kEndInValue = "EOF while parsing a value";
constexpr std::string_view kEndInObject = "EOF while parsing an object";
constexpr std::string_view kEndInList = "EOF while parsing a list";
constexpr std::string_view kEndInString = "EOF while parsing a string";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";

constexpr bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
// A plus sign or a point starts no number, so `+1` and `.5` fail with "expected value".
constexpr bool starts_number(char c) { return c == '-' || support::is_ascii_digit(c); }
constexpr bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

constexpr std::optional<char> unescape(char letter) {
  switch (letter) {
    case '"':
    case '\\':
    case '/': return letter;
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return std::nullopt;
  }
}

}  // namespace

Failure Scanner::fail_at(std::size_t bytes_read, std::string_view message) const {
  const std::string_view read = text_.substr(0, bytes_read);
  const std::size_t line_start = read.rfind('\n') + 1;
  return fail(ErrorKind::Json, "{} at line {} column {}", message, std::ranges::count(read, '\n') + 1,
              read.size() - line_start);
}

// Counts the unread byte as read, so that the column names it. At the end of the text `substr`
// cuts the count back to what is there.
Failure Scanner::fail_at_next(std::string_view message) const { return fail_at(position_ + 1, message); }

// Skips no white space itself: where some may stand before `wanted`, call `peek` first.
bool Scanner::take(char wanted) {
  if (at_end() || text_[position_] != wanted) return false;
  ++position_;
  return true;
}

bool Scanner::take_digits() {
  const std::size_t start = position_;
  while (!at_end() && support::is_ascii_digit(text_[position_])) ++position_;
  return position_ > start;
}

std::optional<char> Scanner::peek() {
  std::size_t next = position_;
  while (next < text_.size() && is_space(text_[next])) ++next;
  position_ = next;
  return at_end() ? std::nullopt : std::optional(text_[next]);
}

Result<char> Scanner::peek_value() {
  if (const auto next = peek()) return *next;
  return fail_here(kEndInValue);
}

Result<> Scanner::finish() {
  if (peek()) return fail_at_next("trailing characters");
  return {};
}

// Trusts the caller that an opening bracket is next and steps over it unchecked. With 127 levels
// open, the next bracket fails and is the place reported.
Result<> Scanner::enter() {
  if (depth_ == kMaxDepth) return fail_at_next("recursion limit exceeded");
  ++depth_;
  ++position_;
  just_entered_ = true;
  return {};
}

Result<bool> Scanner::next_element() {
  // The flag is cleared as it is read, so that from the second element on a comma is required.
  const bool first = std::exchange(just_entered_, false);
  const auto next = peek();
  if (!next) return fail_here(kEndInList);
  if (*next == ']') return false;
  if (first) return true;
  if (!take(',')) return fail_at_next("expected `,` or `]`");
  // The comma is already taken here, so a closing bracket can only mean that nothing followed it.
  if (TRY(peek_value()) == ']') return fail_at_next("trailing comma");
  return true;
}

Result<std::optional<std::string_view>> Scanner::next_key() {
  if (!TRY(next_member())) return std::nullopt;
  return TRY(read_string());
}

Result<bool> Scanner::next_member() {
  const bool first = std::exchange(just_entered_, false);
  auto next = peek();
  if (!next) return fail_here(kEndInObject);
  if (*next == '}') return false;
  if (!first) {
    if (!take(',')) return fail_at_next("expected `,` or `}`");
    next = TRY(peek_value());
    if (*next == '}') return fail_at_next("trailing comma");
  }
  if (*next != '"') return fail_at_next("key must be a string");
  return true;
}

Result<> Scanner::read_colon() {
  if (!peek()) return fail_here(kEndInObject);
  if (!take(':')) return fail_at_next("expected `:`");
  return {};
}

Result<> Scanner::leave_array() {
  --depth_;
  // Matters when a caller leaves without asking for an element. A flag left set would pass to the
  // enclosing array, which would then accept `[[] 1]` without its comma.
  just_entered_ = false;
  if (!peek()) return fail_here(kEndInList);
  if (take(']')) return {};
  if (take(',') && peek() == ']') return fail_at_next("trailing comma");
  return fail_at_next("trailing characters");
}

Result<> Scanner::leave_object() {
  --depth_;
  just_entered_ = false;
  const auto next = peek();
  if (!next) return fail_here(kEndInObject);
  if (take('}')) return {};
  return fail_at_next(*next == ',' ? "trailing comma" : "trailing characters");
}

Result<Value> Scanner::read_value() {
  Value value;
  TRY(read_into(value));
  return value;
}

// The first byte decides the kind and stays unread, so each branch starts on it. On failure
// `value` may be left partly filled; `read_value` then returns the error instead of it.
Result<> Scanner::read_into(Value& value) {
  const char first = TRY(peek_value());
  switch (first) {
    case '{': return read_members(value.emplace_object());
    case '[': return read_elements(value.emplace_array());
    case '"': value.emplace_string() = TRY(read_string()); return {};
    case 't': value = true; return read_literal("true");
    case 'f': value = false; return read_literal("false");
    case 'n': value = nullptr; return read_literal("null");
    default: return starts_number(first) ? read_number(value) : fail_at_next("expected value");
  }
}

Result<> Scanner::read_elements(Array& array) {
  TRY(enter());
  // The null is a placeholder that the element is read into. The reference to it holds because
  // nothing else is added to this array until that read returns.
  for (bool more = TRY(next_element()); more; more = TRY(next_element())) TRY(read_into(array.emplace_back(nullptr)));
  return leave_array();
}

Result<> Scanner::read_members(Object& object) {
  TRY(enter());
  while (const auto key = TRY(next_key())) {
    TRY(read_colon());
    // The key is looked up or added before its value is read, since reading that value may
    // overwrite the buffer that `key` points into.
    TRY(read_into(object[*key]));
  }
  return leave_object();
}

// Goes byte by byte so that the error falls on the first wrong one. What follows is not looked at:
// `truex` passes here, and the `x` is refused by whatever is read next.
Result<> Scanner::read_literal(std::string_view literal) {
  for (const char wanted : literal) {
    if (at_end()) return fail_here(kEndInValue);
    if (!take(wanted)) return fail_at_next("expected ident");
  }
  return {};
}

Result<> Scanner::require_digits() {
  if (take_digits()) return {};
  return at_end() ? fail_here(kEndInValue) : fail_at_next("invalid number");
}

// Checks only the grammar and returns the number as written. After a leading zero no digit may
// follow, so `0.5` and `-0` pass and `01` fails at the 1. A point or an exponent needs at least
// one digit after it.
Result<std::string_view> Scanner::scan_number() {
  const std::size_t start = position_;
  take('-');
  if (!take('0')) {
    TRY(require_digits());
  } else if (!at_end() && support::is_ascii_digit(text_[position_])) {
    return fail_at_next("invalid number");
  }
  if (take('.')) TRY(require_digits());
  if (take('e') || take('E')) {
    if (!take('+')) take('-');
    TRY(require_digits());
  }
  return text_.substr(start, position_ - start);
}

// Tries the narrowest type first: 9223372036854775807 becomes int64, 9223372036854775808 uint64,
// and 18446744073709551616 a double. `-0` is kept from int64, which would lose its sign. `1e400`
// is well formed but has no finite double, so it gives none, with the number already stepped over.
Result<std::optional<Value>> Scanner::read_finite_number() {
  const std::string_view written = TRY(scan_number());
  if (const auto integer = support::parse_integer<std::int64_t>(written); integer && written != "-0") {
    return Value(*integer);
  }
  if (const auto large = support::parse_integer<std::uint64_t>(written)) return Value(*large);
  if (const auto real = support::parse_float(written); real && std::isfinite(*real)) return Value(*real);
  return std::nullopt;
}

Result<> Scanner::read_number(Value& value) {
  value = TRY(read_spelled_number()).value;
  return {};
}

Result<Scanner::SpelledNumber> Scanner::read_spelled_number() {
  const std::size_t start = position_;
  auto number = TRY(read_finite_number());
  if (!number) return fail_here("number out of range");
  const std::string_view written = text_.substr(start, position_ - start);
  // A double written without point or exponent was an integer too large for 64 bits. `-0` is the
  // exception, being a double for its sign and not its size.
  const bool wide = number->is_double() && written != "-0" && written.find_first_of(".eE") == std::string_view::npos;
  return SpelledNumber{*std::move(number), wide ? written : std::string_view()};
}

// The bytes of a string up to its next quote or backslash, which is then next.
Result<std::string_view> Scanner::scan_plain_run() {
  const std::size_t start = position_;
  std::size_t end = start;
  // Gathers the bits of all bytes, so that one test at the end tells whether any was beyond ASCII.
  // Pure ASCII runs skip the UTF-8 check.
  unsigned char all_bits = 0;
  for (; end < text_.size(); ++end) {
    const auto byte = static_cast<unsigned char>(text_[end]);
    if (byte == '"' || byte == '\\' || byte < 0x20) break;
    all_bits |= byte;
  }
  // Set before the checks below, so that their errors point at the byte that ended the run.
  position_ = end;
  if (at_end()) return fail_here(kEndInString);
  if (text_[end] != '"' && text_[end] != '\\') {
    return fail_at_next(R"(control character (\u0000-\u001F) found while parsing a string)");
  }
  const std::string_view run = text_.substr(start, end - start);
  if (all_bits >= 0x80 && !support::is_valid_utf8(run)) return fail_at_next("invalid unicode code point");
  return run;
}

// Steps over the opening quote unchecked. Without escapes the view points straight into the text
// and nothing is copied; otherwise runs and decoded escapes are joined in `unescaped_`.
Result<std::string_view> Scanner::read_string() {
  ++position_;
  const std::string_view run = TRY(scan_plain_run());
  if (take('"')) return run;
  unescaped_ = run;
  while (take('\\')) {
    TRY(read_escape());
    unescaped_ += TRY(scan_plain_run());
  }
  // `scan_plain_run` succeeds only before a quote or a backslash, so once the loop finds no
  // backslash this is the closing quote.
  ++position_;
  return unescaped_;
}

Result<std::optional<std::string_view>> Scanner::read_whole_string() {
  const std::size_t start = position_;
  if (auto whole = read_string()) return *whole;
  // Any failure leads here, not just half a pair. Going back and skipping sorts them: a lone
  // surrogate passes and gives none, while other errors occur again and are returned.
  position_ = start;
  TRY(skip_string());
  return std::nullopt;
}

Result<> Scanner::read_escape() {
  if (at_end()) return fail_here(kEndInString);
  const char letter = text_[position_++];
  if (letter == 'u') {
    support::append_utf8(unescaped_, TRY(read_unicode_escape()));
  } else if (const auto character = unescape(letter)) {
    unescaped_ += *character;
  } else {
    return fail_here("invalid escape");
  }
  return {};
}

Result<char32_t> Scanner::read_unicode_escape() {
  const char32_t unit = TRY(read_code_unit());
  if (is_low_surrogate(unit)) return fail_here(kLoneSurrogate);
  if (!is_high_surrogate(unit)) return unit;
  if (!take('\\') || !take('u')) {
    return at_end() ? fail_here(kEndInString) : fail_at_next("unexpected end of hex escape");
  }
  const char32_t low = TRY(read_code_unit());
  if (!is_low_surrogate(low)) return fail_here(kLoneSurrogate);
  return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

Result<char32_t> Scanner::read_code_unit() {
  char32_t unit = 0;
  for (int digits = 0; digits < 4; ++digits) {
    if (at_end()) return fail_here(kEndInString);
    const auto digit = support::hex_digit_value(text_[position_++]);
    if (!digit) return fail_here("invalid escape");
    unit = unit * 16 + *digit;
  }
  return unit;
}

// Loops instead of recursing, so deep nesting costs a byte of `closers` per level and no stack. In
// `[{"a":1}]` the closers grow to `]}`; after the 1 both are stepped over, and the empty string
// ends the loop.
Result<> Scanner::skip_value() {
  std::string closers;  // Of the arrays and objects still open, the innermost last.
  do {
    const char first = TRY(peek_value());
    const bool opens = first == '[' || first == '{';
    if (opens) {
      closers += first == '[' ? ']' : '}';
      ++position_;
    } else {
      TRY(skip_scalar(first));
    }
    TRY(skip_to_next_value(closers, opens));
  } while (!closers.empty());
  return {};
}

// Steps over closing brackets, a comma and a key, until a value is next or nothing is open.
Result<> Scanner::skip_to_next_value(std::string& closers, bool just_opened) {
  // A container that has just closed was itself an element of the one around it, so after each pop
  // a comma or another closer must come.
  for (; !closers.empty(); closers.pop_back(), just_opened = false) {
    const char closer = closers.back();
    if (!peek()) return fail_here(closer == ']' ? kEndInList : kEndInObject);
    if (take(closer)) continue;
    if (!just_opened && !take(',')) return fail_at_next(fmt::format("expected `,` or `{}`", closer));
    // A closer right after a comma is not caught here: `[1,]` fails at the next value, and
    // `{"a":1,}` in `skip_key`.
    return closer == '}' ? skip_key() : Result<>();
  }
  return {};
}

Result<> Scanner::skip_key() {
  const auto next = peek();
  if (!next) return fail_here(kEndInObject);
  if (*next != '"') return fail_at_next("key must be a string");
  TRY(skip_string());
  return read_colon();
}

// Only the syntax of a skipped value counts, so a number may be of any size.
Result<> Scanner::skip_scalar(char first) {
  if (first == '"') return skip_string();
  if (starts_number(first)) {
    TRY(scan_number());
    return {};
  }
  Value literal;
  return read_into(literal);
}

// Unlike `read_string`, this lets a lone surrogate pass.
Result<> Scanner::skip_string() {
  ++position_;
  for (TRY(scan_plain_run()); take('\\'); TRY(scan_plain_run())) {
    if (take('u')) {
      TRY(read_code_unit());
    } else {
      // The decoded character is not wanted, and clearing keeps the buffer from growing over a
      // long string. It also ends any view into the buffer that `read_string` gave out.
      unescaped_.clear();
      TRY(read_escape());
    }
  }
  ++position_;
  return {};
}

}  // namespace tarnwhisk::json
