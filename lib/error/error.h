// The one error type of the core, and `Result<T>`, which every fallible operation returns.
//
// An error is a kind and a text, worded where the failure is found. It is a plain value and may cross threads.

#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace tarnwhisk {

enum class ErrorKind : std::uint8_t {
  Message,
  Config,
  Template,
  InvalidPattern,
  NotFound,
  Conflict,
  Script,
  Io,
  Json,
  Yaml,
};

class TarnwhiskError {
 public:
  TarnwhiskError(ErrorKind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  // A plain `Message` of anything printable. Given another error, it keeps that error's prefix in the text.
  template <typename T>
  static TarnwhiskError msg(const T& value) {
    return {ErrorKind::Message, fmt::format("{}", value)};
  }

  // The `Io` error of an `errno` value: "No such file or directory (os error 2)".
  static TarnwhiskError from_errno(int code);

  ErrorKind kind() const { return kind_; }

  // The text without the prefix of its kind.
  const std::string& text() const { return text_; }

  // What users see, and what "{}" prints: the kind's prefix, if it has one, and the text.
  std::string display() const;

 private:
  ErrorKind kind_;
  std::string text_;
};

template <typename T = void>
using Result = std::expected<T, TarnwhiskError>;

// Converts to a failed `Result` of any type.
using Failure = std::unexpected<TarnwhiskError>;

template <typename... Args>
Failure fail(ErrorKind kind, fmt::format_string<Args...> pattern, Args&&... args) {
  return Failure(std::in_place, kind, fmt::format(pattern, std::forward<Args>(args)...));
}

// A failure of the kind `Message`.
template <typename... Args>
Failure fail(fmt::format_string<Args...> pattern, Args&&... args) {
  return fail(ErrorKind::Message, pattern, std::forward<Args>(args)...);
}

}  // namespace tarnwhisk

// The value of a `std::expected`, moved out; on failure the enclosing function returns the error. Not for coroutines.
#define TRY(...)                                                      \
  ({                                                                  \
    _Pragma("clang diagnostic push");                                 \
    _Pragma("clang diagnostic ignored \"-Wshadow\"");                 \
    auto tried_ = (__VA_ARGS__);                                      \
    _Pragma("clang diagnostic pop");                                  \
    if (!tried_) return ::std::unexpected(std::move(tried_).error()); \
    *std::move(tried_);                                               \
  })

template <>
struct fmt::formatter<tarnwhisk::TarnwhiskError> : fmt::formatter<fmt::string_view> {
  auto format(const tarnwhisk::TarnwhiskError& error, fmt::format_context& context) const {
    return fmt::formatter<fmt::string_view>::format(error.display(), context);
  }
};
