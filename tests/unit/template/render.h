// Rendering through the calling thread's engine, for the tests of the template functions.

#pragma once

#include <string>
#include <string_view>

#include "template/engine.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {

// The output, or the text of the template error.
inline std::string render(std::string_view text, const types::RequestContext& request = {}) {
  auto rendered = render_template_with_id(text, request);
  return rendered ? *rendered : rendered.error().display();
}

// The "Message: " line of a failed render, or "(no error)".
inline std::string message_of(std::string_view text, const types::RequestContext& request = {}) {
  auto rendered = render_template_with_id(text, request);
  if (rendered) return "(no error)";
  const std::string& shown = rendered.error().text();
  const auto start = shown.find("Message: ");
  if (start == std::string::npos) return shown;
  const auto end = shown.find('\n', start);
  return shown.substr(start + 9, end - start - 9);
}

}  // namespace tarnwhisk::templates
