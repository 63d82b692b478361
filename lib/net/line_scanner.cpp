#include "net/line_scanner.h"

#include <algorithm>
#include <cstring>

#include "net/headers.h"
#include "support/ascii.h"

namespace tarnwhisk::net {

namespace {

// The versions read: "HTTP/1." and then 0 or 1.
constexpr std::string_view kVersionStem = "HTTP/1.";
constexpr std::size_t kVersionSize = kVersionStem.size() + 1;

// The controls but tab, and DEL: no line may hold them.
bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Whether a byte of `word` is zero, or below `bound` (at most 0x80): exact as to whether there is one, though not as to
// where.
constexpr bool has_byte_below(std::uint64_t word, std::uint8_t bound) {
  return ((word - kEveryByte * bound) & ~word & (kEveryByte * 0x80)) != 0;
}
constexpr bool has_byte(std::uint64_t word, std::uint8_t byte) { return has_byte_below(word ^ (kEveryByte * byte), 1); }

// Where the run of bytes from `at` that a field value takes without a second look ends: at the first control (CR and
// LF among them, and tab, which values may hold) or DEL, and with `space_ends`, at a space, as in a target. Eight bytes
// at a time, since most heads are values and targets, and a byte at a time costs most of their reading.
std::size_t run_end(std::string_view bytes, std::size_t at, std::size_t end, bool space_ends) {
  for (; at + sizeof(std::uint64_t) <= end; at += sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if (has_byte_below(word, 0x20) || has_byte(word, 0x7f) || (space_ends && has_byte(word, ' '))) break;
  }
  while (at < end && !is_control(bytes[at]) && bytes[at] != '\t' && !(space_ends && bytes[at] == ' ')) ++at;
  return at;
}

// Where the run of token characters from `at` ends, as in a method or a field name.
std::size_t token_end(std::string_view bytes, std::size_t at, std::size_t end) {
  while (at < end && is_token_char(bytes[at])) ++at;
  return at;
}

}  // namespace

void LineScanner::start(Section section) {
  *this = LineScanner();
  section_ = section;
  part_ = section == Section::Head ? Part::Method : section == Section::ChunkLine ? Part::Size : Part::Name;
}

std::expected<std::size_t, ParseError> LineScanner::scan(std::string_view bytes, std::size_t limit) {
  const std::size_t end = std::min(bytes.size(), limit);
  for (; scanned_ < end; ++scanned_) {
    skip_run(bytes, end);
    if (scanned_ == end) break;
    const char c = bytes[scanned_];
    if (c == '\r') {
      // A CR is taken only as the start of a line end; its LF may still be on its way.
      if (scanned_ + 1 == bytes.size()) return 0;
      if (bytes[scanned_ + 1] != '\n') return std::unexpected(ParseError::Malformed);
      continue;
    }
    if (c != '\n') {
      if (!take(c)) return std::unexpected(ParseError::Malformed);
      continue;
    }
    const bool crlf = scanned_ > line_start_ && bytes[scanned_ - 1] == '\r';
    if (!crlf) {
      // Only the head and the trailers are field lines, which may end in a bare LF; a chunk line that did would be
      // framed apart from what a stricter reader in front of us saw.
      if (section_ == Section::ChunkLine) return std::unexpected(ParseError::Malformed);
      ++bare_line_feeds_;
    }
    const bool empty = scanned_ - line_start_ == (crlf ? 1U : 0U);
    line_start_ = scanned_ + 1;
    // An empty line ends the head and the trailers.
    if (empty && (section_ == Section::Trailers || (section_ == Section::Head && lines_ > 0))) return ++scanned_;
    if (!end_line()) return std::unexpected(ParseError::Malformed);
    if (section_ == Section::ChunkLine) return ++scanned_;
  }
  if (bytes.size() < limit) return 0;
  if (section_ != Section::Head) return std::unexpected(ParseError::Malformed);
  return std::unexpected(part_ == Part::Target ? ParseError::TargetTooLong : ParseError::HeadTooLarge);
}

void LineScanner::skip_run(std::string_view bytes, std::size_t end) {
  std::size_t run = scanned_;
  switch (part_) {
    case Part::Method:
    case Part::Name: run = token_end(bytes, scanned_, end); break;
    case Part::Target: run = run_end(bytes, scanned_, end, true); break;
    case Part::Value:
    case Part::Extension: run = run_end(bytes, scanned_, end, false); break;
    case Part::Version:
    case Part::Size:
    case Part::SizeEnd: return;
  }
  part_size_ += run - scanned_;
  scanned_ = run;
}

bool LineScanner::take(char c) {
  if (is_control(c)) return false;
  switch (part_) {
    case Part::Method:
    case Part::Target:
      if (c == ' ') {
        if (part_size_ == 0) return false;
        part_ = part_ == Part::Method ? Part::Target : Part::Version;
        part_size_ = 0;
        return true;
      }
      ++part_size_;
      return part_ == Part::Target ? c != '\t' : is_token_char(c);
    case Part::Version: {
      const std::size_t at = part_size_++;
      if (at < kVersionStem.size()) return c == kVersionStem[at];
      return at == kVersionStem.size() && (c == '0' || c == '1');
    }
    case Part::Name:
      if (c == ':') {
        part_ = Part::Value;
        return part_size_ > 0;
      }
      if (part_size_ == 0 && is_blank(c)) {
        // The folded continuation of the field before, which the request line is not.
        part_ = Part::Value;
        return section_ == Section::Trailers || lines_ > 1;
      }
      ++part_size_;
      return is_token_char(c);
    case Part::Value:
    case Part::Extension: return true;
    case Part::Size:
      if (support::is_ascii_hex(c)) {
        ++part_size_;
        return true;
      }
      if (part_size_ == 0) return false;
      part_ = Part::SizeEnd;
      [[fallthrough]];
    case Part::SizeEnd:
      if (c == ';') part_ = Part::Extension;
      return c == ';' || is_blank(c);
  }
  return false;
}

bool LineScanner::end_line() {
  switch (section_) {
    case Section::Head:
      if (lines_ == 0 ? part_ != Part::Version || part_size_ != kVersionSize : part_ != Part::Value) return false;
      break;
    case Section::Trailers:
      if (part_ != Part::Value) return false;
      break;
    case Section::ChunkLine: return part_ != Part::Size || part_size_ > 0;
  }
  ++lines_;
  part_ = Part::Name;
  part_size_ = 0;
  return true;
}

}  // namespace tarnwhisk::net
