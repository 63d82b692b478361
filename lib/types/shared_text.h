// An immutable text shared by reference count: ids and labels that several maps and every request hold.

#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tarnwhisk::types {

class SharedText {
 public:
  SharedText() : text_(empty()) {}
  SharedText(std::string_view text) : text_(std::make_shared<const std::string>(text)) {}
  SharedText(const char* text) : SharedText(std::string_view(text)) {}
  SharedText(std::string&& text) : text_(std::make_shared<const std::string>(std::move(text))) {}

  std::string_view view() const { return *text_; }
  const std::string& str() const { return *text_; }
  operator std::string_view() const { return *text_; }

  // A template, so that a text of another type still compares through `std::string_view`.
  template <std::same_as<SharedText> Other>
  friend bool operator==(const SharedText& a, const Other& b) {
    return a.view() == b.view();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == b; }
  friend auto operator<=>(const SharedText& a, const SharedText& b) { return a.view() <=> b.view(); }

 private:
  static const std::shared_ptr<const std::string>& empty() {
    static const auto* const text = new std::shared_ptr<const std::string>(std::make_shared<const std::string>());
    return *text;
  }

  std::shared_ptr<const std::string> text_;
};

// Bytes of a body, shared between the mock and every answer.
using SharedBytes = std::shared_ptr<const std::string>;

inline SharedBytes make_bytes(std::string bytes) { return std::make_shared<const std::string>(std::move(bytes)); }

}  // namespace tarnwhisk::types

template <>
struct fmt::formatter<tarnwhisk::types::SharedText> : fmt::formatter<fmt::string_view> {
  auto format(const tarnwhisk::types::SharedText& text, fmt::format_context& context) const {
    return fmt::formatter<fmt::string_view>::format(text.view(), context);
  }
};
