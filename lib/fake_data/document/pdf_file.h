// A PDF 1.5 file in its compact form: dictionaries and other plain objects packed into Flate-compressed object
// streams, streams written as ordinary objects, and a cross-reference stream that carries the trailer.
//
// Objects are numbered in the order they are added, from 1; an object may be reserved first and filled in later.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwhisk::fake_data::document {

// Operand and object texts of the PDF syntax.
namespace pdf {
// The shortest decimal that reads back as the same 32-bit float, without exponent; whole values without a fraction.
std::string real(double value);
// A literal string of raw bytes, with the escapes literal strings need (parentheses, backslash, carriage return).
std::string literal(std::string_view bytes);
// A text string for document information: ASCII as a literal, anything else as UTF-16BE with a byte order mark.
std::string text_string(std::string_view utf8);
std::string ref(std::uint32_t number);
}  // namespace pdf

class PdfFile {
 public:
  std::uint32_t reserve();
  // A plain object (dictionary, array, ...) given as its text.
  std::uint32_t add(std::string body);
  void set(std::uint32_t number, std::string body);
  // A stream: the entries of its dictionary without `Length`, which is added last, and its data.
  std::uint32_t add_stream(std::string entries, std::string data);

  // The bytes of the objects added so far, before compression.
  std::uint64_t size() const { return size_; }

  // The whole file, with `root` and `info` in the trailer; empty when compression fails.
  std::string write(std::uint32_t root, std::uint32_t info) const;

 private:
  struct Object {
    bool stream = false;
    std::string entries;  // of a stream's dictionary
    std::string body;     // text of a plain object, or the data of a stream
  };
  std::vector<Object> objects_;
  std::uint64_t size_ = 0;
};

}  // namespace tarnwhisk::fake_data::document
