// Any text compiles, or fails to, and then renders, or fails to, without crashing or hanging; what a valid template
// prints from valid text is valid text.

#include <memory>
#include <string>

#include "jinja/template.h"
#include "support/unicode.h"
#include "tests/fuzz/driver/target.h"

namespace {

using namespace tarnwhisk;

const jinja::Context& request_like_context() {
  static const jinja::Context context = [] {
    jinja::Context variables;
    variables.set("method", jinja::Value("GET"));
    variables.set("path", jinja::Value("/users/7"));
    variables.set("query", jinja::Value::map({{"limit", jinja::Value("20")}, {"q", jinja::Value("é<&>")}}));
    variables.set("body_json", jinja::Value::map({{"items", jinja::Value::array({jinja::Value(1), jinja::Value(2.5),
                                                                                 jinja::Value(), jinja::Value("x")})},
                                                  {"user", jinja::Value::map({{"name", jinja::Value("Ann")}})}}));
    variables.set("n", jinja::Value(nullptr));
    return variables;
  }();
  return context;
}

}  // namespace

FUZZ_TARGET(input) {
  static const auto environment = std::make_shared<const jinja::Environment>(jinja::Environment::standard());
  const auto compiled = jinja::Template::compile(environment, std::string(input));
  if (!compiled) {
    fuzz::require(compiled.error().kind() == jinja::Error::Kind::Syntax && compiled.error().position());
    return;
  }
  const auto rendered = (*compiled)->render(request_like_context());
  if (!rendered) {
    const jinja::Error& error = rendered.error();
    fuzz::require(error.kind() != jinja::Error::Kind::Syntax);
    // Only a plain error, worded by the template itself, may be empty or lack a position.
    fuzz::require(error.kind() == jinja::Error::Kind::Plain || (!error.message().empty() && error.position()));
    return;
  }
  if (support::is_valid_utf8(input)) fuzz::require(support::is_valid_utf8(*rendered));
}
