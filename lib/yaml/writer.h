// YAML text, written in one pass: block mappings and sequences, two spaces a level, one entry a line, no width limit.
//
//   Writer writer;
//   writer.begin_mapping();
//   writer.key("id");
//   writer.string("users");
//   writer.end_mapping();
//   std::string text = std::move(writer).finish();  // "id: users\n"
//
// A list under a key stands at the key's own indentation; an empty mapping or list is "{}" or "[]" on its key's line.
// Texts are plain where they would read back as the same text, single-quoted where they would read as something else
// (null, a boolean, a number, "0123") or hold an indicator, literal blocks when they hold a line break, and
// double-quoted with escapes when they hold a control character. Non-ASCII characters are written as they are.
// The writer trusts its caller to nest the calls rightly.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace tarnwhisk::yaml {

class Writer {
 public:
  void begin_mapping();
  void end_mapping();
  void begin_sequence();
  void end_sequence();

  // The key of the next value in the open mapping. One longer than 128 bytes, or with a line break, takes the "? "
  // form.
  void key(std::string_view text);

  void string(std::string_view text);
  void integer(std::int64_t number);
  void integer(std::uint64_t number);
  // The shortest digits that read back exactly: "1.0", "0.1", "2.5e-7", "1e16", ".inf", ".nan".
  void real(double number);
  void boolean(bool flag);
  void null();

  // A JSON value, whole, without recursion.
  void value(const json::Value& value);

  // The text of the document, which ends with a line break.
  std::string finish() &&;

 private:
  // What the next node follows: nothing yet, "key:" or an indicator with its space ("- ", "? ", ": ").
  enum class Place : std::uint8_t { Start, AfterKey, Inline };

  struct Frame {
    bool mapping;
    std::size_t indent;  // The column of the entries' keys or of the items' dashes.
    Place place;         // Where the collection itself stands.
    std::size_t count = 0;
  };

  void begin_node();
  void begin_collection(bool mapping);
  void end_collection();
  void begin_entry(Frame& frame);
  void scalar(std::string_view text);
  void quoted_or_block(std::string_view text, bool simple_key);
  void new_line(std::size_t indent);
  std::size_t base_indent() const { return frames_.empty() ? 0 : frames_.back().indent; }

  std::string out_;
  std::vector<Frame> frames_;
  Place place_ = Place::Start;
  bool keeps_breaks_ = false;  // The last scalar was a literal block that keeps its trailing line breaks.
};

// The text of a JSON value, by the rules of `Writer`.
std::string to_yaml(const json::Value& value);

}  // namespace tarnwhisk::yaml
