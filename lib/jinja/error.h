// The failures of compiling and rendering a template.
//
// A syntax error is found while compiling; a render error while rendering, and it names the construct that failed; a
// plain error is worded by a function or filter (`throw`, or one registered by a later layer) and is passed on
// unchanged, without a position. An error is a plain value.

#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "error/error.h"

namespace tarnwhisk::jinja {

// Both count from 1; the column counts Unicode characters.
struct Position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

class Error {
 public:
  enum class Kind : std::uint8_t { Syntax, Render, Plain };

  static Error syntax(std::string message, Position position) { return {Kind::Syntax, std::move(message), position}; }
  static Error render(std::string message, std::optional<Position> position = std::nullopt) {
    return {Kind::Render, std::move(message), position};
  }
  static Error plain(std::string message) { return {Kind::Plain, std::move(message), std::nullopt}; }

  Kind kind() const { return kind_; }

  // The wording without the position.
  const std::string& message() const { return message_; }
  const std::optional<Position>& position() const { return position_; }

  // What users see: the message, then " at line L column C" unless the error is plain.
  std::string text() const;

  // Gives a render error that has no position yet the one of the construct that called what failed.
  Error&& at(Position position) &&;

 private:
  Error(Kind kind, std::string message, std::optional<Position> position)
      : kind_(kind), message_(std::move(message)), position_(position) {}

  Kind kind_;
  std::string message_;
  std::optional<Position> position_;
};

template <typename T>
using Outcome = std::expected<T, Error>;

template <typename... Args>
std::unexpected<Error> render_error(fmt::format_string<Args...> pattern, Args&&... args) {
  return std::unexpected(Error::render(fmt::format(pattern, std::forward<Args>(args)...)));
}

// A failure worded by a function or filter itself, shown as it stands.
template <typename... Args>
std::unexpected<Error> plain_error(fmt::format_string<Args...> pattern, Args&&... args) {
  return std::unexpected(Error::plain(fmt::format(pattern, std::forward<Args>(args)...)));
}

// The lines of `source` that an error report shows. With the line of the error, L: lines L-1 to L+3, each as
// "  N: text\n", the line L marked with "→ " in place of the spaces; empty when the source has no such lines. Without
// a line: the first five lines joined by line feeds.
std::string excerpt(std::string_view source, std::optional<std::uint64_t> line);

}  // namespace tarnwhisk::jinja
