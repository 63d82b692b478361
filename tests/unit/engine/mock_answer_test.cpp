/*
 * Checks when a mock's answer can be built ahead of any request and what that answer then holds.
 * Mocks with settled bytes must give a complete answer with its status, headers and body, and a
 * large body must be shared. The others each differ from the plain helper mock in one respect and
 * must give null, so a failure points at that one property.
 */
#include "engine/mock_answer.h"

#include <chrono>
#include <functional>

#include <gmock/gmock.h>

#include "tests/unit/engine/mocks.h"

namespace tarnwhisk::engine {
namespace {

using ::testing::ElementsAre;
using testing::mock;

TEST(FixedAnswer, IsMadeOnlyForAnswersThatNoRequestCanChange) {
  types::MockDefinition bytes = mock("bytes");
  bytes.response.headers = {{"X-Kind", "bytes"}};
  const auto fixed = fixed_answer_of(bytes);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->status, 200);
  // The name given as X-Kind comes out in lower case, and a header with the mock's id follows the
  // mock's own.
  EXPECT_THAT(fixed->headers, ElementsAre(net::Header{"x-kind", "bytes"}, net::Header{"x-mock-id", "bytes"}));
  EXPECT_EQ(std::get<std::string>(fixed->response().body), "bytes");
  // A large body is not copied: every answer refers to the mock's one buffer.
  types::MockDefinition large = mock("large");
  // 1 << 20 is 1,048,576 bytes, and such an answer holds a shared body where the short one above
  // holds a string.
  large.response.body = {types::BodySource::Bytes{types::make_bytes(std::string(1 << 20, 'x'))}};
  const auto shared = fixed_answer_of(large);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(std::get<net::SharedBody>(shared->response().body), shared->body);

  types::MockDefinition loaded = mock("loaded");
  loaded.response.body = {types::BodySource::FileBytes{types::make_bytes("from a file")}};
  // Bytes already loaded from a file are settled, unlike the file path below, whose content is
  // read later.
  ASSERT_NE(fixed_answer_of(loaded), nullptr);
  EXPECT_EQ(*fixed_answer_of(loaded)->body, "from a file");

  types::MockDefinition delayed = mock("delayed");
  delayed.response.delay = std::chrono::milliseconds(5);
  types::MockDefinition read_each_time = mock("read-each-time");
  read_each_time.response.body = {types::BodySource::FilePath{"body.json"}};
  types::MockDefinition rendered = mock("rendered");
  rendered.response.body = {types::BodySource::Template{.text = "{{ path }}"}};
  types::MockDefinition handled = mock("handled");
  handled.response.body = {types::BodySource::Handler{}};
  types::MockDefinition streamed = mock("streamed");
  streamed.streaming.emplace();
  types::MockDefinition informational = mock("informational");
  informational.response.status = 103;
  types::MockDefinition unsendable = mock("unsendable");
  // The line break inside the value is what rules this mock out.
  unsendable.response.headers = {{"x-bad", "a\r\nb"}};
  for (const types::MockDefinition* changing :
       {&delayed, &read_each_time, &rendered, &handled, &streamed, &informational, &unsendable}) {
    EXPECT_EQ(fixed_answer_of(*changing), nullptr) << changing->id.view();
  }
}

}  // namespace
}  // namespace tarnwhisk::engine
