// Template bodies of mock answers, rendered by the template engine.

#include "engine/response_generation.h"

#include "template/template_hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {
namespace {

// Folds both outcomes into one string, the body or the error's display text, so a test can compare
// either with the same call.
std::string body_of(std::string_view text, const types::RequestContext& request, bool full_response = false) {
  const auto response = engine::render_to_dynamic(text, template_hash(text), request, full_response);
  return response ? *response->body : response.error().display();
}

TEST(ResponseTemplates, RenderWithTheRequestAndDecodeWhatIsMeantAsBytes) {
  types::RequestContext request;
  request.captures = {{"id", "7"}};
  request.query = {{"word", "pong"}};
  EXPECT_EQ(body_of(R"({"id": {{ captures.id }}})", request), R"({"id": 7})");
  EXPECT_EQ(body_of("{{ query.word }}", request), "pong");
  // The encoded text comes back decoded: the filter gives `aGk=`, and the body is `hi` again.
  EXPECT_EQ(body_of(R"({{ "hi" | base64_encode }})", request), "hi");
  // With the flag set, the rendered object supplies status and body. The body is written anew from
  // its value, hence `{"id":7}` without the space that the plain rendering above keeps.
  const std::string_view whole = R"({"status": 201, "body": {"id": {{ captures.id }}}})";
  const auto response = unwrap(engine::render_to_dynamic(whole, template_hash(whole), request, true));
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(*response.body, R"({"id":7})");
  // Only the start is compared; the detail after the line break is left open.
  EXPECT_THAT(body_of("{{ nothing }}", request),
              testing::StartsWith("Template rendering failed: template error: Template render Error\n"));
}

}  // namespace
}  // namespace tarnwhisk::templates
