/*
 * Turns a JSON value into block-style YAML, quoting a string where its plain form would read back
 * as something else or cannot stand. Non-empty maps and lists recurse through write_block and
 * write_entry, which pass down the column where their later lines start; everything else ends in
 * write_scalar. All output is appended to one string, and whoever writes a scalar value adds the
 * line break after it. The latest scalar also leaves a flag that tells finish whether an end
 * marker must follow.
 */
#include "record/yaml_text.h"

#include <cmath>

#include <fmt/format.h>

#include "json/writer.h"
#include "record/yaml_scalar.h"
#include "support/text.h"

namespace tarnwhisk::record {
namespace {

constexpr std::size_t kLongestSimpleKey = 128;

// Without the cast, bytes from 0x80 up, as in UTF-8 text, would be negative where char is signed
// and count as control characters. A line break does not count, so write_scalar can still pick a
// literal block for text that has one.
bool is_control(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F; }

// Adds one case to what classify_plain recognises, digits with a leading zero: "-012" loses its
// sign, leaves "012" and gives true, while a lone "0" rests on classify_plain alone.
bool reads_as_other(std::string_view text) {
  if (classify_plain(text) != PlainKind::Text) return true;
  const std::string_view digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
  return digits.size() > 1 && digits[0] == '0' && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

bool can_be_plain(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.back() == ':') return false;
  if (std::string_view(",[]{}#&*!|>'\"%@`").contains(text.front())) return false;
  // These three are indicators only when alone or before a space, so "-x" gets past this line
  // while "-" and "- x" do not.
  if (std::string_view("-?:").contains(text.front()) && (text.size() == 1 || text[1] == ' ')) return false;
  if (text.starts_with("---") || text.starts_with("...")) return false;
  // A colon before a space would start a map value, and a hash after a space a comment: "a: b" is
  // refused here, "a:b" is not.
  return !text.contains(": ") && !text.contains(" #") && !reads_as_other(text);
}

void write_double_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default:
        if (is_control(c)) {
          out += fmt::format("\\x{:02X}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void write_single_quoted(std::string& out, std::string_view text) {
  out += '\'';
  out += support::replace_all(text, "'", "''");
  out += '\'';
}

void write_inline(std::string& out, std::string_view text) {
  // Only double quotes offer escapes, so this test has to come first. Empty text fails
  // can_be_plain and ends up as a pair of single quotes.
  if (std::ranges::any_of(text, is_control) || text.contains('\n')) {
    write_double_quoted(out, text);
  } else if (can_be_plain(text)) {
    out += text;
  } else {
    write_single_quoted(out, text);
  }
}

void write_float(std::string& out, double number) {
  if (std::isnan(number)) {
    out += ".nan";
  } else if (std::isinf(number)) {
    out += number > 0 ? ".inf" : "-.inf";
  } else {
    out += support::replace_all(json::format_float(number), "e+", "e");
  }
}

class Emitter {
 public:
  std::string finish(const json::Value& value) {
    if (is_block(value)) {
      write_block(value, 0);
    } else {
      write_scalar(value, 2);
      out_ += '\n';
    }
    // A block that keeps its final line breaks has no visible end, so the document end marker
    // closes it.
    if (kept_breaks_) out_ += "...\n";
    return std::move(out_);
  }

 private:
  static bool is_block(const json::Value& value) {
    if (const json::Object* object = value.if_object()) return !object->empty();
    if (const json::Array* array = value.if_array()) return !array->empty();
    return false;
  }

  void indent(int level) { out_.append(static_cast<std::size_t>(level), ' '); }

  // A non-empty map or list whose first line starts where the caller stands, the rest at `level`.
  void write_block(const json::Value& value, int level) {
    // The caller already stands at the column of the first item, so only later ones are indented.
    // That is what puts nested lists on one line, as in "- - 1".
    bool first = true;
    if (const json::Object* object = value.if_object()) {
      for (const auto& member : *object) {
        if (!std::exchange(first, false)) indent(level);
        write_entry(member.key(), member.value(), level);
      }
      return;
    }
    for (const json::Value& element : value.get_array()) {
      if (!std::exchange(first, false)) indent(level);
      out_ += "- ";
      if (is_block(element)) {
        write_block(element, level + 2);
      } else {
        write_scalar(element, level + 2);
        out_ += '\n';
      }
    }
  }

  void write_entry(std::string_view key, const json::Value& value, int level) {
    // A long key, or one with a line break, takes the explicit form: "? " and the key on one line,
    // then the colon on the next at the same level. The size is in bytes, before any quoting.
    const bool explicit_key = key.size() > kLongestSimpleKey || key.contains('\n');
    if (explicit_key) out_ += "? ";
    write_inline(out_, key);
    kept_breaks_ = false;
    if (explicit_key) {
      out_ += '\n';
      indent(level);
    }
    out_ += ':';
    if (!is_block(value)) {
      out_ += ' ';
      write_scalar(value, level + 2);
      out_ += '\n';
    } else if (value.is_object()) {
      out_ += '\n';
      indent(level + 2);
      write_block(value, level + 2);
    } else {
      // The dashes of a list stand in the same column as its key, whereas a nested map goes two
      // columns deeper.
      out_ += '\n';
      indent(level);
      write_block(value, level);
    }
  }

  // A scalar, or an empty map or list, without its line break; a literal block's lines at `level`.
  void write_scalar(const json::Value& value, int level) {
    kept_breaks_ = false;
    switch (value.kind()) {
      case json::Kind::null: out_ += "null"; return;
      case json::Kind::bool_: out_ += value.get_bool() ? "true" : "false"; return;
      case json::Kind::int64: out_ += std::to_string(value.get_int64()); return;
      case json::Kind::uint64: out_ += std::to_string(value.get_uint64()); return;
      case json::Kind::double_: write_float(out_, value.get_double()); return;
      case json::Kind::object: out_ += "{}"; return;
      case json::Kind::array: out_ += "[]"; return;
      case json::Kind::string: break;
    }
    const std::string_view text = value.get_string();
    // A literal block has no escapes, so control characters rule it out, and so do spaces at the
    // end of a line. Text with a line break that fails here is double-quoted by write_inline.
    const bool literal =
        text.contains('\n') && !std::ranges::any_of(text, is_control) && !text.ends_with(' ') && !text.contains(" \n");
    if (!literal) return write_inline(out_, text);
    write_literal(text, level);
  }

  void write_literal(std::string_view text, int level) {
    out_ += '|';
    // A reader takes the indentation from the first non-empty line, which leading spaces or blank
    // lines would mislead, so the digit states it. The text holds a line break, so front() has a
    // character to read.
    if (text.front() == ' ' || text.front() == '\n') out_ += '2';
    std::string_view body = text;
    // The sign after the bar settles the final breaks: "a" and "b" on two lines without a last
    // break give "|-", "a\n" gives "|", and "a\n\n" gives "|+". One break is cut from the body
    // because the caller writes it.
    if (!body.ends_with('\n')) {
      out_ += '-';
    } else {
      body.remove_suffix(1);
      if (body.ends_with('\n') || body.empty()) {
        out_ += '+';
        kept_breaks_ = true;
      }
    }
    for (const std::string_view line : support::split(body, "\n")) {
      out_ += '\n';
      if (!line.empty()) {
        indent(level);
        out_ += line;
      }
    }
  }

  std::string out_;
  bool kept_breaks_ = false;  // The last scalar is a literal block that keeps more than one final line break.
};

}  // namespace

std::string yaml_text(const json::Value& value) { return Emitter().finish(value); }

std::string yaml_inline_scalar(std::string_view text) {
  std::string out;
  write_inline(out, text);
  return out;
}

}  // namespace tarnwhisk::record
