/*
 * Turns a run of calls, or a whole JSON value, into YAML text that is only ever appended to one
 * buffer. A stack of frames holds the open collections and their columns, and `place_` tells the
 * next node what it follows, so a call settles just the line break, dash or space in front of
 * itself. Each text is first scanned for the styles that can carry it, and the first that fits is
 * written. Lines stay unended until the next entry or `finish` ends them, so `finish` comes last,
 * after every collection is closed.
 */
#include "yaml/writer.h"

#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "json/writer.h"
#include "support/text.h"
#include "yaml/scalar.h"

namespace tarnwhisk::yaml {
namespace {

constexpr std::size_t kMaxSimpleKey = 128;
// Also the width of "- ", "? " and ": ", so a collection that starts right after one of them lines
// up its later entries by adding this. `write_literal` prints it as one digit, so it must stay
// between 1 and 9.
constexpr std::size_t kBlockIndent = 2;

// A code point and the bytes it took; an invalid byte stands alone as its own value.
struct Character {
  char32_t code;
  std::size_t size;
};

// `at` must lie inside the text. The lead byte gives the size and the top bits, and each further
// byte adds six: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9 with size 2. A stray, cut-off or broken
// sequence gives its first byte alone, so the size is never 0 and the callers' loops always
// advance.
Character decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t size = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
  if (size == 1) return {lead, 1};
  if (size == 0 || at + size > text.size()) return {lead, 1};
  char32_t code = lead & (0x7f >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return {lead, 1};
    code = (code << 6) | (next & 0x3f);
  }
  return {code, size};
}

// A decoded character of one byte is below 0x80, so size 1 with a higher code comes only from a
// failed decode. U+0085 proper takes two bytes and does not match.
bool is_invalid(Character c) { return c.size == 1 && c.code >= 0x80; }

bool is_break(char32_t c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
bool is_blank_or_break(char32_t c) { return c == ' ' || c == '\t' || is_break(c); }

// What may stand in a text outside double quotes. Line and paragraph separators are escaped too, since a reader may
// take them for line breaks.
bool is_printable(char32_t c) {
  // Tab and carriage return are left out, so a text with either ends up in double quotes.
  if (c == '\n' || (c >= 0x20 && c <= 0x7e)) return true;
  if (c >= 0xa0 && c <= 0xd7ff) return c != 0x2028 && c != 0x2029;
  if (c >= 0xe000 && c <= 0xfffd) return c != 0xfeff;
  return c >= 0x10000 && c <= 0x10ffff;
}

// Which styles can hold a text and read it back unchanged.
struct Styles {
  bool plain = true;
  bool single_quoted = true;
  bool literal = true;
};

// Gathers facts about the text in one pass, then rules out styles by them. All three flags may end
// up false; double quotes are the fallback that needs no flag.
Styles styles_for(std::string_view text) {
  if (text.empty()) return {.plain = false, .literal = false};
  bool indicators = text.starts_with("---") || text.starts_with("...");
  bool leading_blank = false, trailing_blank = false, trailing_space = false;
  bool space_break = false, break_space = false, special = false, breaks = false;
  bool previous_space = false, previous_break = false, preceded_by_blank = true;
  for (std::size_t at = 0; at < text.size();) {
    const Character c = decode(text, at);
    const std::size_t next = at + c.size;
    // The end of the text counts as a blank: "a:" must be quoted, "a:b" need not be.
    const bool followed_by_blank = next == text.size() || is_blank_or_break(decode(text, next).code);
    const bool first = at == 0, last = next == text.size();
    if (first) {
      // The range check must come before the cast, which would cut U+0123 down to 0x23, a "#".
      indicators |= c.code < 0x80 && std::string_view("#,[]{}&*!|>'\"%@`").contains(static_cast<char>(c.code));
      indicators |= (c.code == '?' || c.code == ':' || c.code == '-') && followed_by_blank;
    } else {
      indicators |= c.code == ':' && followed_by_blank;
      indicators |= c.code == '#' && preceded_by_blank;
    }
    special |= !is_printable(c.code) || is_invalid(c);
    breaks |= is_break(c.code);
    if (c.code == ' ') {
      leading_blank |= first;
      trailing_blank |= last;
      trailing_space |= last;
      break_space |= previous_break;
      previous_space = true;
      previous_break = false;
    } else if (is_break(c.code)) {
      leading_blank |= first;
      trailing_blank |= last;
      space_break |= previous_space;
      previous_space = false;
      previous_break = true;
    } else {
      previous_space = previous_break = false;
    }
    preceded_by_blank = is_blank_or_break(c.code);
    at = next;
  }
  Styles styles;
  styles.plain = !(leading_blank || trailing_blank || break_space || space_break || special || breaks || indicators);
  // Reading quoted text folds line breaks and drops the spaces around them, so a space on either
  // side of a break rules this style out.
  styles.single_quoted = !(break_space || space_break || special);
  // Spaces after a break survive in a literal block, hence no `break_space` here: "a\n b" may be
  // literal, "a \nb" may not.
  styles.literal = !(trailing_space || space_break || special);
  return styles;
}

// A text that a plain scalar would give back as something else.
bool reads_as_other(std::string_view text) {
  // The variant holds a text only if the plain form stays one, which "true" does not. The other
  // two checks force quotes even where `resolve_plain` leaves a text.
  return !std::holds_alternative<std::string_view>(resolve_plain(text)) || is_zero_padded(text) || integer_form(text);
}

void write_single_quoted(std::string& out, std::string_view text) {
  out += '\'';
  out += support::replace_all(text, "'", "''");
  out += '\'';
}

void write_double_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t at = 0; at < text.size();) {
    const Character c = decode(text, at);
    // Breaks are excluded by name because `is_printable` accepts "\n", which would be folded on
    // reading if left raw.
    const bool raw = is_printable(c.code) && !is_invalid(c) && !is_break(c.code) && c.code != '"' && c.code != '\\';
    if (raw) {
      out.append(text.substr(at, c.size));
    } else {
      switch (c.code) {
        case 0: out += "\\0"; break;
        case 0x07: out += "\\a"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0a: out += "\\n"; break;
        case 0x0b: out += "\\v"; break;
        case 0x0c: out += "\\f"; break;
        case 0x0d: out += "\\r"; break;
        case 0x1b: out += "\\e"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x85: out += "\\N"; break;
        case 0x2028: out += "\\L"; break;
        case 0x2029: out += "\\P"; break;
        default:
          if (c.code <= 0xff) {
            fmt::format_to(std::back_inserter(out), "\\x{:02X}", static_cast<unsigned>(c.code));
          } else if (c.code <= 0xffff) {
            fmt::format_to(std::back_inserter(out), "\\u{:04X}", static_cast<unsigned>(c.code));
          } else {
            fmt::format_to(std::back_inserter(out), "\\U{:08X}", static_cast<unsigned>(c.code));
          }
      }
    }
    at += c.size;
  }
  out += '"';
}

// The block's header and lines; the last line is left unended. Returns whether the block keeps more than one final
// line break.
bool write_literal(std::string& out, std::string_view text, std::size_t indent) {
  out += '|';
  // A reader takes the indentation from the first line that is not empty, and would count a
  // leading space of the text into it. The digit states it instead, and is right only while
  // `indent` is the enclosing indentation plus `kBlockIndent`.
  if (text.starts_with(' ') || text.starts_with('\n')) out += static_cast<char>('0' + kBlockIndent);
  // A lone line break needs "+" too: clipped, a block of nothing but an empty line reads as the empty text.
  const bool keeps_more = text.ends_with("\n\n");
  out += keeps_more || text == "\n" ? "+" : text.ends_with('\n') ? "" : "-";
  std::vector<std::string_view> lines = support::split(text, "\n");
  // The split leaves an empty piece after the final break, which whoever ends the last line will
  // write: "a\n" keeps one line, "a\n\n" keeps "a" and an empty one.
  if (text.ends_with('\n')) lines.pop_back();
  for (const std::string_view line : lines) {
    out += '\n';
    if (!line.empty()) out.append(indent, ' ').append(line);
  }
  return keeps_more;
}

}  // namespace

void Writer::new_line(std::size_t indent) {
  out_ += '\n';
  out_.append(indent, ' ');
}

void Writer::begin_entry(Frame& frame) {
  // The first entry stays on the current line at the start of the text or after an indicator, as
  // in "- a: 1"; under a key it needs a line of its own.
  if (frame.count > 0 || frame.place == Place::AfterKey) new_line(frame.indent);
  ++frame.count;
}

void Writer::begin_node() {
  // In a mapping `key` has already set `place_`, so each value there needs its own `key` call
  // first.
  if (frames_.empty() || frames_.back().mapping) return;
  begin_entry(frames_.back());
  out_ += "- ";
  place_ = Place::Inline;
}

void Writer::begin_collection(bool mapping) {
  begin_node();
  std::size_t indent = 0;
  // Read after `begin_node`, which may change `place_`, and before the push, while `base_indent()`
  // is still the parent's. For {"a": [{"b": 1}]} the list gets column 0 and the inner mapping
  // column 2, giving "a:" and then "- b: 1".
  if (place_ == Place::Inline || (place_ == Place::AfterKey && mapping)) indent = base_indent() + kBlockIndent;
  if (place_ == Place::AfterKey && !mapping) indent = base_indent();
  frames_.push_back({.mapping = mapping, .indent = indent, .place = place_});
}

void Writer::end_collection() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  // Nothing is written when a collection opens, so an empty one can still become "{}" or "[]"
  // here.
  if (frame.count > 0) return;
  if (frame.place == Place::AfterKey) out_ += ' ';
  out_ += frame.mapping ? "{}" : "[]";
}

void Writer::begin_mapping() { begin_collection(true); }
void Writer::end_mapping() { end_collection(); }
void Writer::begin_sequence() { begin_collection(false); }
void Writer::end_sequence() { end_collection(); }

void Writer::key(std::string_view text) {
  Frame& frame = frames_.back();
  begin_entry(frame);
  const bool simple = text.size() <= kMaxSimpleKey &&
                      !std::ranges::any_of(text, [](char c) { return c == '\n' || c == '\r'; }) &&
                      !support::contains_any(text, {"\u0085", "\u2028", "\u2029"});
  if (simple) {
    quoted_or_block(text, true);
    out_ += ':';
    place_ = Place::AfterKey;
    return;
  }
  // The value's indicator goes on a new line at the mapping's own column. `Inline` then lets a
  // nested collection start right behind it, and keeps `scalar` and `string` from adding a second
  // space.
  out_ += "? ";
  place_ = Place::Inline;
  quoted_or_block(text, false);
  new_line(frame.indent);
  out_ += ": ";
  place_ = Place::Inline;
}

// Tries literal, plain, single and double quotes in that order: "a\nb" becomes a block, "true" is
// single-quoted, "a\tb" double-quoted. A simple key must stay on one line, so it never becomes a
// block.
void Writer::quoted_or_block(std::string_view text, bool simple_key) {
  const Styles styles = styles_for(text);
  keeps_breaks_ = false;
  if (text.contains('\n') && styles.literal && !simple_key) {
    keeps_breaks_ = write_literal(out_, text, base_indent() + kBlockIndent);
  } else if (styles.plain && !text.contains('\n') && !reads_as_other(text)) {
    out_ += text;
  } else if (styles.single_quoted && !text.contains('\n')) {
    write_single_quoted(out_, text);
  } else {
    write_double_quoted(out_, text);
  }
}

// Writes `text` without quoting or escaping, so it must already be a valid plain scalar.
void Writer::scalar(std::string_view text) {
  begin_node();
  if (place_ == Place::AfterKey) out_ += ' ';
  out_ += text;
  keeps_breaks_ = false;
}

void Writer::string(std::string_view text) {
  begin_node();
  if (place_ == Place::AfterKey) out_ += ' ';
  quoted_or_block(text, false);
}

void Writer::integer(std::int64_t number) { scalar(fmt::to_string(number)); }
void Writer::integer(std::uint64_t number) { scalar(fmt::to_string(number)); }
void Writer::boolean(bool flag) { scalar(flag ? "true" : "false"); }
void Writer::null() { scalar("null"); }

void Writer::real(double number) {
  if (std::isnan(number)) return scalar(".nan");
  if (std::isinf(number)) return scalar(number > 0 ? ".inf" : "-.inf");
  scalar(support::replace_all(json::format_float(number), "e+", "e"));
}

void Writer::value(const json::Value& value) {
  struct Open {
    const json::Value* value;
    std::size_t index = 0;
  };
  // Holds the collections still open, innermost last, so nesting depth costs heap memory and not
  // call stack.
  std::vector<Open> open;
  // Writes a scalar, or opens a collection and returns true.
  const auto start = [&](const json::Value& node) {
    switch (node.kind()) {
      case json::Kind::null: null(); return false;
      case json::Kind::bool_: boolean(node.get_bool()); return false;
      case json::Kind::int64: integer(node.get_int64()); return false;
      case json::Kind::uint64: integer(node.get_uint64()); return false;
      case json::Kind::double_: real(node.get_double()); return false;
      case json::Kind::string: string(node.get_string()); return false;
      case json::Kind::array: begin_sequence(); return true;
      case json::Kind::object: begin_mapping(); return true;
    }
    return false;
  };
  if (start(value)) open.push_back({&value});
  while (!open.empty()) {
    Open& top = open.back();
    const json::Value* child = nullptr;
    if (const json::Array* array = top.value->if_array()) {
      if (top.index == array->size()) {
        end_sequence();
        open.pop_back();
        continue;
      }
      child = &(*array)[top.index++];
    } else {
      const json::Object& object = top.value->get_object();
      if (top.index == object.size()) {
        end_mapping();
        open.pop_back();
        continue;
      }
      const auto& entry = *(object.begin() + top.index++);
      key(entry.key());
      child = &entry.value();
    }
    // The push may move the stack's elements and leave `top` dangling, so it comes last, with the
    // index already advanced. `child` points into the JSON tree and stays valid.
    if (start(*child)) open.push_back({child});
  }
}

std::string Writer::finish() && {
  out_ += '\n';
  // Kept breaks run on to the end of the text, so the document end marker shows where the block
  // stops.
  if (keeps_breaks_) out_ += "...\n";
  return std::move(out_);
}

std::string to_yaml(const json::Value& value) {
  Writer writer;
  writer.value(value);
  return std::move(writer).finish();
}

}  // namespace tarnwhisk::yaml
