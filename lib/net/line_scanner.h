// Follows the lines of an HTTP/1 request as their bytes arrive: the head, each chunk line of a chunked body, and the
// trailer section. It finds where such a section ends and refuses a byte that no such section could hold as soon as
// the byte is there, so that a client learns of its fault at once instead of once a head's worth has come.
//
// A line ends in CR LF; a line of the head or the trailers may end in a bare LF instead, as many clients send, but a
// chunk line may not. Each call is given the whole section so far, its start
// included, and looks only at the bytes it has not seen: a section sent a byte at a time costs no more than one sent at
// once. What the scanner accepts is then read in full by the parser proper; the scanner refuses nothing that parser
// would take. Not thread-safe.

#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>

namespace tarnwhisk::net {

enum class ParseError : std::uint8_t { Malformed, HeadTooLarge, TargetTooLong };

class LineScanner {
 public:
  enum class Section : std::uint8_t { Head, ChunkLine, Trailers };

  // Begins a section. A head begins with its request line, past any empty lines before it.
  void start(Section section);

  // Scans `bytes`, the section so far, up to `limit` bytes: the size of the section with its last line end once it is
  // whole, or 0 while it goes on. A section that reaches `limit` unfinished is refused: a head with `HeadTooLarge`, or
  // `TargetTooLong` while its target goes on, the others as `Malformed`.
  std::expected<std::size_t, ParseError> scan(std::string_view bytes, std::size_t limit);

  // How many lines of the whole section ended in a bare LF.
  std::size_t bare_line_feeds() const { return bare_line_feeds_; }

 private:
  // Where in its line the next byte falls.
  enum class Part : std::uint8_t { Method, Target, Version, Name, Value, Size, SizeEnd, Extension };

  // Passes over the bytes from `scanned_` on that the current part takes as they come, up to `end`.
  void skip_run(std::string_view bytes, std::size_t end);
  // Takes one byte of a line that is not its end; false when no line of the section may hold it.
  bool take(char c);
  // Ends the line; false when the line so far cannot be whole.
  bool end_line();

  Section section_ = Section::Head;
  Part part_ = Part::Method;
  // Bytes of the current part so far.
  std::size_t part_size_ = 0;
  std::size_t scanned_ = 0;
  std::size_t line_start_ = 0;
  std::size_t lines_ = 0;
  std::size_t bare_line_feeds_ = 0;
};

}  // namespace tarnwhisk::net
