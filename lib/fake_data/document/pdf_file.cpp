#include "fake_data/document/pdf_file.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <zlib.h>

#include "support/unicode.h"

namespace tarnwhisk::fake_data::document {

namespace pdf {

std::string real(double value) {
  // PDF has no infinity: a value beyond the single-precision range saturates, and one that is no number is 0.
  if (!(value == value)) return "0";
  const auto single = static_cast<float>(
      std::clamp(value, double{std::numeric_limits<float>::lowest()}, double{std::numeric_limits<float>::max()}));
  if (single == 0) return "0";
  char buffer[64];
  const auto written = std::to_chars(std::begin(buffer), std::end(buffer), single, std::chars_format::fixed);
  if (written.ec != std::errc()) return "0";
  return {buffer, written.ptr};
}

std::string literal(std::string_view bytes) {
  std::string out = "(";
  for (const char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  out += ')';
  return out;
}

std::string text_string(std::string_view utf8) {
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return literal(utf8);
  std::string out = "<FEFF";
  const auto unit = [&](std::uint32_t value) { out += fmt::format("{:04X}", value); };
  std::size_t position = 0;
  while (position < utf8.size()) {
    const char32_t c = support::next_char(utf8, position);
    if (c >= 0x10000) {
      const std::uint32_t v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else {
      unit(c);
    }
  }
  out += '>';
  return out;
}

std::string ref(std::uint32_t number) { return fmt::format("{} 0 R", number); }

}  // namespace pdf

namespace {

constexpr std::size_t kObjectsPerStream = 100;

std::optional<std::string> deflate(std::string_view data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

void put_object(std::string& file, std::uint32_t number, std::string_view entries, std::string_view data) {
  fmt::format_to(std::back_inserter(file), "{} 0 obj\n<<{} /Length {}>>\nstream\n", number, entries, data.size());
  file += data;
  file += "\nendstream\nendobj\n";
}

void put_be(std::string& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::uint32_t PdfFile::reserve() {
  objects_.emplace_back();
  return static_cast<std::uint32_t>(objects_.size());
}

std::uint32_t PdfFile::add(std::string body) {
  size_ += body.size();
  objects_.push_back({.stream = false, .entries = {}, .body = std::move(body)});
  return static_cast<std::uint32_t>(objects_.size());
}

void PdfFile::set(std::uint32_t number, std::string body) {
  size_ += body.size();
  objects_[number - 1].body = std::move(body);
}

std::uint32_t PdfFile::add_stream(std::string entries, std::string data) {
  size_ += entries.size() + data.size();
  objects_.push_back({.stream = true, .entries = std::move(entries), .body = std::move(data)});
  return static_cast<std::uint32_t>(objects_.size());
}

std::string PdfFile::write(std::uint32_t root, std::uint32_t info) const {
  struct Entry {
    std::uint8_t type = 0;
    std::uint64_t field = 0;
    std::uint32_t index = 0;
  };
  const auto count = static_cast<std::uint32_t>(objects_.size());
  std::vector<Entry> entries(count + 1);
  std::string file = "%PDF-1.5\n%\xBB\xAD\xC0\xDE\n";
  file.reserve(size_ + (64 * std::size_t{count}));

  std::vector<std::uint32_t> plain;
  for (std::uint32_t number = 1; number <= count; ++number) {
    const Object& object = objects_[number - 1];
    if (!object.stream) {
      plain.push_back(number);
      continue;
    }
    entries[number] = {1, file.size(), 0};
    put_object(file, number, object.entries, object.body);
  }

  std::uint32_t next = count + 1;
  for (std::size_t first = 0; first < plain.size(); first += kObjectsPerStream) {
    const std::size_t last = std::min(plain.size(), first + kObjectsPerStream);
    const std::uint32_t stream_number = next++;
    std::string offsets;
    std::string bodies;
    for (std::size_t i = first; i < last; ++i) {
      const std::uint32_t number = plain[i];
      fmt::format_to(std::back_inserter(offsets), "{} {} ", number, bodies.size());
      bodies += objects_[number - 1].body;
      bodies += '\n';
      entries[number] = {2, stream_number, static_cast<std::uint32_t>(i - first)};
    }
    const std::optional<std::string> packed = deflate(offsets + bodies);
    if (!packed) return {};
    entries.push_back({1, file.size(), 0});
    put_object(file, stream_number,
               fmt::format("/Type /ObjStm /N {} /First {} /Filter /FlateDecode", last - first, offsets.size()),
               *packed);
  }

  const std::uint32_t xref_number = next;
  entries.push_back({1, file.size(), 0});
  std::string table;
  for (std::size_t number = 0; number < entries.size(); ++number) {
    const Entry& entry = entries[number];
    put_be(table, number == 0 ? 0 : entry.type, 1);
    put_be(table, entry.field, 4);
    put_be(table, number == 0 ? 65535 : entry.index, 2);
  }
  const std::optional<std::string> packed = deflate(table);
  if (!packed) return {};
  const std::size_t xref_offset = file.size();
  put_object(file, xref_number,
             fmt::format("/Type /XRef /Size {} /W [1 4 2] /Root {} /Info {} /Filter /FlateDecode", xref_number + 1,
                         pdf::ref(root), pdf::ref(info)),
             *packed);
  fmt::format_to(std::back_inserter(file), "startxref\n{}\n%%EOF\n", xref_offset);
  return file;
}

}  // namespace tarnwhisk::fake_data::document
