// What a user sees when a template fails to compile or to render.
//
// The record keeps the engine's message as it is, names the kind of failure, shows the template lines around the line
// that the message names, and adds fixed hints chosen by words of the message, with a did-you-mean proposal for a
// misspelt function name. Building and printing it never fail.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "jinja/error.h"

namespace tarnwhisk::templates {

struct TemplateError {
  std::string kind;  // "render", "parse" or "function".
  std::string message;
  std::optional<std::uint64_t> line;
  std::optional<std::string> excerpt;
  std::optional<std::string> mock_id;
  std::vector<std::string> suggestions;

  static TemplateError from_engine_error(const jinja::Error& error, std::string_view text);

  // "Template {kind} Error", the message, the excerpt and the suggestions, each on lines of their own.
  std::string display() const;
};

}  // namespace tarnwhisk::templates

template <>
struct fmt::formatter<tarnwhisk::templates::TemplateError> : fmt::formatter<fmt::string_view> {
  auto format(const tarnwhisk::templates::TemplateError& error, fmt::format_context& context) const {
    return fmt::formatter<fmt::string_view>::format(error.display(), context);
  }
};
