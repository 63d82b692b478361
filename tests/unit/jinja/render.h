// Compiling and rendering in one step, for the tests of the language.

#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "jinja/template.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::jinja {

inline std::shared_ptr<const Environment> standard_environment() {
  static const auto environment = std::make_shared<const Environment>(Environment::standard());
  return environment;
}

// The variables are the members of a JSON object.
inline Context context_of(std::string_view variables) {
  Context context;
  if (variables.empty()) return context;
  const json::Value object = unwrap(json::parse(variables));
  for (const auto& member : object.as_object()) context.set(member.key(), from_json(member.value()));
  return context;
}

inline Outcome<std::string> render(std::string_view source, std::string_view variables = "",
                                   std::shared_ptr<const Environment> environment = standard_environment()) {
  const auto compiled = TRY(Template::compile(std::move(environment), std::string(source)));
  return compiled->render(context_of(variables));
}

// One row of a table of renders: the template, what it gives, and its variables as a JSON object.
struct RenderCase {
  std::string_view source;
  std::string_view expected;
  std::string_view variables = "";
};

inline void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.source; }

// The output, or "error: " and the error's text.
inline std::string outcome_of(const Outcome<std::string>& rendered) {
  return rendered ? *rendered : "error: " + rendered.error().text();
}

}  // namespace tarnwhisk::jinja
