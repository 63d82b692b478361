// A pull reader over JSON text: the caller asks for each value as what it expects, and sees repeated keys.
//
//   TRY(scanner.enter());
//   while (const auto key = TRY(scanner.next_key())) {
//     TRY(scanner.read_colon());
//     TRY(scanner.skip_value());
//   }
//   TRY(scanner.leave_object());
//
// Errors are of the kind `Json` and end with the line and the column, which counts bytes. After one, the scanner's
// place is still meaningful but it must not read on. It borrows the text.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::json {

// How many arrays and objects may stand inside one another.
inline constexpr int kMaxDepth = 127;

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The next byte that is not white space, left unread; none at the end of the text.
  std::optional<char> peek();

  // The first byte of the value that must come next, left unread.
  Result<char> peek_value();

  // The next value, whole.
  Result<Value> read_value();

  // The number that `peek` has found; none, though it is well formed, when no double holds it.
  Result<std::optional<Value>> read_finite_number();

  // The number that `peek` has found, as `read_value` gives it, with the digits of an integer beyond 64 bits, which
  // the value holds only as the nearest double.
  struct SpelledNumber {
    Value value;
    std::string_view wide_digits;  // Empty unless the number is such an integer.
  };
  Result<SpelledNumber> read_spelled_number();

  // The string that `peek` has found. The view lasts until the next string or key is read.
  Result<std::string_view> read_string();

  // The same, or none when an escape in it stands for half a surrogate pair, which only a skip lets pass.
  Result<std::optional<std::string_view>> read_whole_string();

  // Checks the syntax of the next value and drops it. It may be nested to any depth.
  Result<> skip_value();

  // Steps into the array or object that `peek` has found.
  Result<> enter();

  // Whether the array has another element, which is then next. The closing bracket is left unread.
  Result<bool> next_element();

  // The next member's name, or none before the closing brace. The view lasts as that of `read_string`.
  Result<std::optional<std::string_view>> next_key();

  // Whether the object has another member, whose name is then next, to be read as a string. The closing brace is
  // left unread.
  Result<bool> next_member();
  Result<> read_colon();

  // Steps over the closing bracket, which must be next.
  Result<> leave_array();
  Result<> leave_object();

  // Requires that only white space is left.
  Result<> finish();

  // `message`, placed at the last byte read.
  Failure fail_here(std::string_view message) const { return fail_at(position_, message); }

  // `message`, placed at the byte that `peek` has found.
  Failure fail_next(std::string_view message) const { return fail_at_next(message); }

 private:
  Failure fail_at(std::size_t bytes_read, std::string_view message) const;
  Failure fail_at_next(std::string_view message) const;

  bool at_end() const { return position_ == text_.size(); }
  bool take(char wanted);
  bool take_digits();

  Result<> read_into(Value& value);
  Result<> read_elements(Array& array);
  Result<> read_members(Object& object);
  Result<> read_literal(std::string_view literal);
  Result<> read_number(Value& value);
  Result<std::string_view> scan_number();
  Result<> require_digits();
  Result<std::string_view> scan_plain_run();
  Result<> read_escape();
  Result<char32_t> read_unicode_escape();
  Result<char32_t> read_code_unit();
  Result<> skip_scalar(char first);
  Result<> skip_string();
  Result<> skip_key();
  Result<> skip_to_next_value(std::string& closers, bool just_opened);

  std::string_view text_;
  std::size_t position_ = 0;
  int depth_ = 0;
  bool just_entered_ = false;  // No comma stands before the next element or member.
  std::string unescaped_;
};

}  // namespace tarnwhisk::json
