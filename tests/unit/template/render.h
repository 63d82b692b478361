// Rendering through the calling thread's engine, for the tests of the template functions.

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "fake_data/rng.h"
#include "jinja/template.h"
#include "template/engine.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {

// Leaves the process unseeded when the test that holds it ends, whatever seeds the test set: the renders of later
// tests then draw from their own streams, as they expect.
struct UnseededAfter {
  UnseededAfter() = default;
  UnseededAfter(const UnseededAfter&) = delete;
  UnseededAfter& operator=(const UnseededAfter&) = delete;
  ~UnseededAfter() { fake_data::set_seed(std::nullopt); }
};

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

// The language's own vocabulary and what `add` registers on it, for functions tested apart from the process's table.
template <typename Add>
std::shared_ptr<const jinja::Environment> environment_with(Add add) {
  auto environment = std::make_shared<jinja::Environment>(jinja::Environment::standard());
  add(*environment);
  return environment;
}

// The output of `text` compiled against `environment`, or the text of the error.
inline std::string render_in(const std::shared_ptr<const jinja::Environment>& environment, std::string_view text) {
  auto compiled = jinja::Template::compile(environment, std::string(text));
  if (!compiled) return "compile error: " + compiled.error().text();
  auto rendered = (*compiled)->render({});
  return rendered ? *rendered : rendered.error().text();
}

}  // namespace tarnwhisk::templates
