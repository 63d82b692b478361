/*
 * Turns response generators and templates into finished answers and checks the status, headers and
 * body that come out. Template tests call the renderer directly through the fixture, while file,
 * handler and fixed bodies go through a generator and are driven to completion by `block_on`. A
 * status of 0 and absent headers in an answer mean that the body source set none itself.
 */
#include "engine/response_generation.h"

#include <chrono>

#include "runtime/block_on.h"
#include "support/base64.h"
#include "template/template_hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::engine {
namespace {

using namespace std::chrono_literals;
using types::BodySource;
using types::DynamicResponse;
using types::ResponseGenerator;

class ResponseGenerationTest : public ::testing::Test {
 protected:
  // The answer of the template `source`, rendered with an empty context.
  static Result<DynamicResponse> rendered(std::string_view source, bool full_response = false) {
    // The hash is always computed from the same source it is passed with, so the two can't
    // disagree.
    return render_to_dynamic(source, templates::template_hash(source), {}, full_response);
  }

  // The copy leaves the caller's const result untouched by `unwrap`. The body must be set, since
  // it is dereferenced.
  static std::string body(const Result<DynamicResponse>& response) { return *unwrap(Result(response)).body; }
};

TEST_F(ResponseGenerationTest, DecodesBase64OnlyWhereItIsMeantAsBytes) {
  // Meant by the template when it encodes bytes itself or opens with the marker of bytes, or by the bytes when they
  // open as a file; never by the look of the text, nor by a word in the source.
  using namespace std::string_view_literals;
  // 256 hex digits: every character belongs to the base64 alphabet and the length divides by four,
  // yet the text must survive as it is.
  const std::string digest = std::string("0123456789abcdef").append(240, 'e');
  // Decodes to 300 plain letters, so neither length nor validity alone may trigger decoding.
  const std::string long_word = support::base64_encode(std::string(300, 'a'));
  // Expected values that hold a zero byte need the `sv` suffix, as a view made from a plain
  // literal would end there. The padded `aGk=` stays text when written out, spaces included, but
  // turns into `hi` when the encoding filter produced it; the url-safe filter doesn't count as
  // such a sign.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1234", "1234"},
      {"true", "true"},
      {"Hello", "Hello"},
      {" \n aGk= \n", " \n aGk= \n"},
      {digest, digest},
      {long_word, long_word},
      {"{# base64 #}AQID", "\x01\x02\x03"},  // How a recording keeps bytes that are not UTF-8.
      {"{# not base64 #}AQID", "AQID"},
      {"AQID{# base64 #}", "AQID"},
      {"aGk", "aGk"},  // Not valid base64.
      {" {{ 'hi' | base64_encode }}\n", "hi"},
      {"{{ 'hi' | base64_encode_urlsafe }}", "aGk="},
      {"iVBORw0KGgo=", "\x89PNG\r\n\x1a\n"sv},
      {"iVBORw0KGgoA", "\x89PNG\r\n\x1a\n\0"sv},
      {"/9j/4A==", "\xFF\xD8\xFF\xE0"},
      {"R0lGODdh", "GIF87a"},
      {"R0lGODlh", "GIF89a"},
      {"UklGRhAAAABXRUJQVlA4IA==", "RIFF\x10\0\0\0WEBPVP8 "sv},
      {"UklGRhAAAABXQVZFZm10IA==", "UklGRhAAAABXQVZFZm10IA=="},  // A RIFF file, but no WebP.
      {"JVBERi0xLjc=", "%PDF-1.7"},
      {"UEsDBBQA", "PK\x03\x04\x14\0"sv},
      {"UEsFBg==", "PK\x05\x06"},
  };
  for (const auto& [source, expected] : cases) EXPECT_EQ(body(rendered(source)), expected) << source;
  EXPECT_THAT(body(rendered("{{ fake_jpeg(width=2, height=2) }}")), ::testing::StartsWith("\xFF\xD8\xFF"));
  // A data URI remains text: it opens with `data:`, not with the encoded start of a file.
  EXPECT_THAT(body(rendered("{{ fake_png_data_uri(width=2, height=2) }}")),
              ::testing::StartsWith("data:image/png;base64,"));
}

TEST_F(ResponseGenerationTest, TakesAWholeResponseApartWhenAsked) {
  // The numeric header `n` is dropped, as only text values become headers, and the object under
  // `body` is written back as compact JSON.
  const auto response =
      unwrap(rendered(R"({"status": 201, "headers": {"X-A": "1", "n": 2}, "body": {"ok": true}})", true));
  EXPECT_EQ(response.status, 201);
  EXPECT_EQ(response.headers, (types::ResponseHeaders{{"X-A", "1"}}));
  EXPECT_EQ(*response.body, R"({"ok":true})");

  // 99 is too low for a status, so none is set. With no `body` key, the parsed object itself
  // becomes the body, which shows in the lost space after the colon.
  const auto low_status = unwrap(rendered(R"({"status": 99})", true));
  EXPECT_EQ(low_status.status, 0);
  EXPECT_FALSE(low_status.headers);
  EXPECT_EQ(*low_status.body, R"({"status":99})");
  // A string under `body` is written as JSON too and keeps its quotes.
  EXPECT_EQ(body(rendered(R"({"body": "hi"})", true)), R"("hi")");
  // An unknown key means the object isn't read as a response at all, and the text goes out with
  // its spacing intact. The next line gets the same result because taking apart wasn't asked for.
  EXPECT_EQ(body(rendered(R"({"status": 201, "extra": 1})", true)), R"({"status": 201, "extra": 1})");
  EXPECT_EQ(body(rendered(R"({"status": 201})")), R"({"status": 201})");
}

TEST_F(ResponseGenerationTest, ReportsRenderingFailures) {
  // The context is empty, and an undefined name is an error instead of rendering as nothing.
  EXPECT_TRUE(error_of(rendered("{{ x }}")).starts_with("Template rendering failed: template error: "));
  EXPECT_THAT(error_of(rendered("{{ x | no_such_filter }}")),
              ::testing::AllOf(::testing::StartsWith("Template rendering failed: template error: "),
                               ::testing::HasSubstr("Unknown filter `no_such_filter`")));
}

TEST_F(ResponseGenerationTest, ReadsAFileBodyAtEachAnswer) {
  const TemporaryDirectory directory;
  const auto path = directory.path() / "body.txt";
  // Created before the file exists: a missing file is an error of the answer, not of the
  // generator, and the same generator succeeds once the file is there.
  const auto generator = ResponseGenerator::create(200, {BodySource::FilePath{path.string()}});
  const auto missing = runtime::block_on(generate(generator));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  directory.write("body.txt", "content");
  EXPECT_EQ(*unwrap(runtime::block_on(generate(generator))).body, "content");
}

TEST_F(ResponseGenerationTest, HandsTheHandlerItsContextAfterTheDelay) {
  types::HandlerFn handler =
      std::make_shared<const std::function<runtime::Task<Result<DynamicResponse>>(types::RequestContext)>>(
          [](types::RequestContext context) -> runtime::Task<Result<DynamicResponse>> {
            // Checked first, since the second call below brings neither a body nor an `id`
            // capture.
            if (!context.body) co_return fail("no body");
            co_return DynamicResponse{.status = 202,
                                      .body = types::make_bytes(context.captures.at("id") + ":" + *context.body + ":" +
                                                                context.headers.at("x-a"))};
          });
  auto generator = ResponseGenerator::create(200, {BodySource::Handler{.handler = handler}});
  generator.delay = 50ms;
  const types::HeaderMap headers{{"X-A", "1"}};
  // A steady clock can't jump backwards, so the lower bound on the delay holds. No upper bound is
  // checked, which keeps slow machines from failing the test.
  const auto start = std::chrono::steady_clock::now();
  const auto response = unwrap(runtime::block_on(
      generate_dynamic(generator, {{"id", "7"}}, "POST", "/u/7", std::nullopt, headers, "data", nullptr)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
  EXPECT_EQ(response.status, 202);
  // The header was sent as `X-A` and read as `x-a`, so this result also shows that lookup ignores
  // the case of names.
  EXPECT_EQ(*response.body, "7:data:1");
  // The handler's own error reaches the caller with no prefix added.
  EXPECT_EQ(error_of(runtime::block_on(
                generate_dynamic(generator, {}, "GET", "/", std::nullopt, headers, std::nullopt, nullptr))),
            "no body");
}

TEST_F(ResponseGenerationTest, SharesFixedBytes) {
  const auto bytes = types::make_bytes("fixed");
  const auto generator = ResponseGenerator::create(200, {BodySource::Bytes{bytes}});
  const auto response = unwrap(runtime::block_on(generate(generator)));
  // Compares the handles, not the text behind them: the answer must hold the very buffer given to
  // the generator.
  EXPECT_EQ(response.body, bytes);
  // The generator's 200 is not copied into the answer.
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(response.headers);
}

}  // namespace
}  // namespace tarnwhisk::engine
