/*
 * Turns values into compact or indented JSON, appending to a string that the caller owns. `Writer`
 * recurses from `write` through `write_items` into elements and members, and hands strings and
 * floats to the free functions, which also work alone. `writes_as` instead compares a given text
 * with the compact form.
 */
#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <iterator>

#include <fmt/format.h>

namespace tarnwhisk::json {
namespace {

// The cast matters where `char` is signed: bytes of UTF-8 sequences would be negative and count as
// control characters. They are written unchanged.
constexpr bool needs_escape(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\'; }

void write_escape(std::string& out, char c) {
  switch (c) {
    case '"': out += R"(\")"; break;
    case '\\': out += R"(\\)"; break;
    case '\b': out += R"(\b)"; break;
    case '\f': out += R"(\f)"; break;
    case '\n': out += R"(\n)"; break;
    case '\r': out += R"(\r)"; break;
    case '\t': out += R"(\t)"; break;
    default: fmt::format_to(std::back_inserter(out), R"(\u{:04x})", static_cast<int>(c));
  }
}

void write_integer(std::string& out, const fmt::format_int& digits) { out.append(digits.data(), digits.size()); }

enum class Layout : bool { Compact, Pretty };

// Recursion is safe because every source of values bounds their depth.
template <Layout kLayout>
class Writer {
 public:
  explicit Writer(std::string& out, ExponentSign sign = ExponentSign::Plus) : out_(out), sign_(sign) {}

  void write(const Value& value) {
    switch (value.kind()) {
      case Kind::null: out_ += "null"; break;
      case Kind::bool_: out_ += value.get_bool() ? "true" : "false"; break;
      case Kind::int64: write_integer(out_, fmt::format_int(value.get_int64())); break;
      case Kind::uint64: write_integer(out_, fmt::format_int(value.get_uint64())); break;
      case Kind::double_: write_float(out_, value.get_double(), sign_); break;
      case Kind::string: write_quoted(out_, value.get_string()); break;
      case Kind::array: write_items('[', value.get_array(), ']'); break;
      case Kind::object: write_items('{', value.get_object(), '}'); break;
    }
  }

  template <typename Items>
  void write_items(char opener, const Items& items, char closer) {
    out_ += opener;
    ++depth_;
    for (const auto& item : items) {
      // The address tells the first item from the rest, so a comma goes before each item but the
      // first.
      if (&item != items.begin()) out_ += ',';
      break_line();
      write(item);
    }
    // Lowered before the last line break, so that the closer lines up with the line that opened
    // it. An empty container gets no break and stays `[]` or `{}`.
    --depth_;
    if (!items.empty()) break_line();
    out_ += closer;
  }

 private:
  void write(const Object::value_type& member) {
    write_quoted(out_, member.key());
    out_ += ':';
    if constexpr (kLayout == Layout::Pretty) out_ += ' ';
    write(member.value());
  }

  void break_line() {
    if constexpr (kLayout == Layout::Pretty) out_.append(1, '\n').append(2 * depth_, ' ');
  }

  std::string& out_;
  ExponentSign sign_;
  std::size_t depth_ = 0;
};

}  // namespace

void write(std::string& out, const Value& value) { Writer<Layout::Compact>(out).write(value); }

void write(std::string& out, const Object& object) { Writer<Layout::Compact>(out).write_items('{', object, '}'); }

// Copies the stretches between escapes whole. In `a"b` the quote at index 1 appends `a` and the
// escape and sets `written` to 2, and the end appends `b`.
void write_escaped(std::string& out, std::string_view text) {
  std::size_t written = 0;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (!needs_escape(text[index])) continue;
    out += text.substr(written, index - written);
    write_escape(out, text[index]);
    written = index + 1;
  }
  out += text.substr(written);
}

void write_quoted(std::string& out, std::string_view text) {
  out += '"';
  write_escaped(out, text);
  out += '"';
}

// Magnitudes from 1e-5 up to but not including 1e16, and zero, are written out in full, with ".0"
// added to whole ones so that they read back as floats: 1 gives `1.0`. Others get an exponent:
// 1e16 gives `1e+16`, or `1e16` with a bare sign, and 1e-7 gives `1e-7`.
void write_float(std::string& out, double number, ExponentSign sign) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  const double magnitude = std::abs(number);
  const bool positional = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16);
  const auto form = positional ? std::chars_format::fixed : std::chars_format::scientific;
  // Enough because of the range above: either form needs at most 24 characters, whereas 1e300
  // written in full would take 301.
  char buffer[32];
  const std::string_view digits(buffer, std::to_chars(buffer, std::end(buffer), number, form).ptr);
  out += digits;
  if (positional) {
    if (!digits.contains('.')) out += ".0";
  } else if (const std::size_t plus = digits.find('+'); plus != std::string_view::npos) {
    if (sign == ExponentSign::Bare) out.erase(out.size() - digits.size() + plus, 1);
  } else if (digits.substr(digits.size() - 3).starts_with("-0")) {
    out.erase(out.size() - 2, 1);  // `to_chars` pads the exponent to two digits.
  }
}

std::string to_string(const Value& value, ExponentSign sign) {
  std::string out;
  Writer<Layout::Compact>(out, sign).write(value);
  return out;
}

std::string to_pretty_string(const Value& value) {
  std::string out;
  Writer<Layout::Pretty>(out).write(value);
  return out;
}

// Walks `text` beside the compact form, passing over white space outside strings. The rest must
// match byte for byte, so member order and the spelling of numbers count: `1.00` does not match
// 1.0.
bool writes_as(const Value& value, std::string_view text) {
  const std::string compact = to_string(value);
  std::size_t at = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
    if (at == compact.size() || compact[at] != c) return false;
    ++at;
    if (in_string && c == '\\') {
      // Takes the escaped character together with its backslash, so that `\"` does not seem to end
      // the string. A text that stops after the backslash does not match.
      if (++i == text.size() || at == compact.size() || compact[at] != text[i]) return false;
      ++at;
    } else if (c == '"') {
      in_string = !in_string;
    }
  }
  // A text that ends early has matched only the start of the compact form.
  return at == compact.size();
}

std::string quote(std::string_view text) {
  std::string out;
  write_quoted(out, text);
  return out;
}

std::string format_float(double number) {
  std::string out;
  write_float(out, number);
  return out;
}

}  // namespace tarnwhisk::json
