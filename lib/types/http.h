// HTTP methods, header names and the request's header map, as criteria and requests hold them.
//
// The ten standard methods are recognised only in upper case; any other token is an extension method that equals
// only the same spelling. Header names are tokens kept in lower case.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::types {

class Method {
 public:
  enum class Standard : std::uint8_t { Get, Put, Post, Head, Patch, Query, Trace, Delete, Options, Connect, Extension };

  // Fails with the reason "invalid HTTP method" for an empty text or one with a character that no token has.
  static Result<Method> parse(std::string_view text);

  static Method get() { return Method(Standard::Get); }
  static Method post() { return Method(Standard::Post); }
  static Method of(Standard standard) { return Method(standard); }

  Standard standard() const { return standard_; }

  // The upper-case name of a standard method, or the extension's own text.
  std::string_view name() const;

  bool operator==(const Method& other) const {
    return standard_ == other.standard_ && (standard_ != Standard::Extension || extension_ == other.extension_);
  }

 private:
  explicit Method(Standard standard) : standard_(standard) {}

  Standard standard_;
  std::string extension_;
};

// The token characters of RFC 9110.
bool is_token(std::string_view text);

// A header name of 1 to 65535 token characters, lowered. Fails with the reason "invalid HTTP header name".
Result<std::string> parse_header_name(std::string_view text);

// The headers of a request: names in lower case, values as text, in arrival order. A request has few headers, so a
// list searched in place beats a hash map.
class HeaderMap {
 public:
  using Entry = std::pair<std::string, std::string>;

  HeaderMap() = default;
  HeaderMap(std::initializer_list<std::pair<std::string_view, std::string_view>> entries);

  // Lowers `name`.
  void add(std::string_view name, std::string_view value);
  // A header as it came over the wire: each byte of the value is one character, as Latin-1 reads it and as Node's own
  // server does, so that no value is lost however its client encoded it.
  void add_received(std::string_view name, std::string_view bytes);
  // A header given as text, as in-process matching takes it: as it is where each character is one that a byte on the
  // wire stands for (below U+0100); else as a client would send it, its UTF-8 bytes each one character, as
  // `add_received` reads them. No value is then one that no request over HTTP could carry.
  void add_text(std::string_view name, std::string_view text);
  void reserve(std::size_t count) { entries_.reserve(count); }

  // The value that arrived first.
  std::optional<std::string_view> first(std::string_view lower_name) const;
  // The value that arrived last.
  std::optional<std::string_view> last(std::string_view lower_name) const;
  bool contains(std::string_view lower_name) const { return first(lower_name).has_value(); }

  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<Entry> entries_;
};

// Visible ASCII and the tab.
bool is_visible_ascii(std::string_view value);

// What a criterion or a context accepts of a header value: UTF-8 text without controls other than tab, as every value
// received over the wire is once added with `add_received`.
bool is_header_text(std::string_view value);

}  // namespace tarnwhisk::types
