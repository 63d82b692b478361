/*
 * Checks how functions on JSON objects are adapted to the template language, by registering one as
 * `call` and rendering a short template that uses it. render_with turns output, compile errors and
 * render errors alike into one string, so the tests compare plain text.
 */
#include "template/convert.h"

#include "jinja/template.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {
namespace {

// Renders `text` with the one function `call` registered.
std::string render_with(jinja::Function call, std::string_view text) {
  auto environment = std::make_shared<jinja::Environment>(jinja::Environment::standard());
  environment->add_function("call", std::move(call));
  auto compiled = jinja::Template::compile(std::move(environment), std::string(text));
  if (!compiled) return "compile error: " + compiled.error().text();
  auto rendered = (*compiled)->render({});
  return rendered ? *rendered : "error: " + rendered.error().text();
}

TEST(JsonFunctions, ReceiveTheirArgumentsAsJson) {
  json::Object seen;
  const auto echo = json_function([&seen](const json::Object& arguments) -> Result<json::Value> {
    seen = arguments;
    return json::Value(arguments);
  });
  EXPECT_EQ(render_with(echo, "{{ call() | json_encode }}"), "{}");
  EXPECT_TRUE(seen.empty());
  // Arguments keep their order, `2.0` stays a float and an undefined name arrives as null.
  // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds, so it has to arrive
  // unsigned.
  EXPECT_EQ(render_with(echo, "{{ call(b=[1, 2.0, {\"x\": none}], a=missing, b2=9223372036854775808) | json_encode }}"),
            R"({"b":[1,2.0,{"x":null}],"a":null,"b2":9223372036854775808})");
  EXPECT_EQ(seen.at("b2"), json::Value(std::uint64_t{9223372036854775808U}));
  // The last of two arguments with the same name wins.
  EXPECT_EQ(render_with(echo, "{{ call(n=1, n=2).n }}"), "2");
}

TEST(JsonFunctions, WordTheirFailuresByKind) {
  const auto failing = [](ErrorKind kind) {
    return json_function([kind](const json::Object&) -> Result<json::Value> { return fail(kind, "no locale"); });
  };
  // A Config error gets a prefix for its kind, a Message error does not.
  EXPECT_EQ(render_with(failing(ErrorKind::Config), "{{ call() }}"), "error: configuration error: no locale");
  EXPECT_EQ(render_with(failing(ErrorKind::Message), "{{ call() }}"), "error: no locale");
  // Here the function returns a template error itself, and adapt passes its text on unchanged.
  const auto adapted = adapt([](const json::Object&) -> jinja::Outcome<json::Value> {
    return std::unexpected(jinja::Error::plain("as it is"));
  });
  EXPECT_EQ(render_with(adapted, "{{ call() }}"), "error: as it is");
}

}  // namespace
}  // namespace tarnwhisk::templates
