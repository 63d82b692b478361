// Resolving a response section and building the mock's response generator from it.

#include "config/response_resolution.h"

#include <string>
#include <string_view>

#include "config/response_generator.h"
#include "record/record.h"
#include "runtime/block_on.h"
#include "support/hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Checks the two steps that lead from a response section to a response generator. The first,
// into_resolved_response, picks one body out of those the section sets and settles status and
// headers. The second, into_response_generator, reads files relative to a base directory, hashes
// templates with the function it is given and checks the status code. The helper `resolve` covers
// the first step and `generate` runs both, blocking until the asynchronous part is done.
ResolvedResponse resolve(std::string_view json) {
  return unwrap(record::read_json<ResponseConfig>(json)).into_resolved_response();
}

ResolvedResponse text(std::uint16_t status, support::SortedMap<std::string> headers, std::string body) {
  return {.status = status, .headers = std::move(headers), .body = {ResolvedBody::Text{std::move(body)}}};
}

TEST(ResolvedResponse, BodyPrecedenceAndContentType) {
  const support::SortedMap<std::string> json_type{{"Content-Type", "application/json"}};
  struct Case {
    std::string_view section;
    ResolvedResponse resolved;
  };
  // The cases fix the order of precedence: template, template file, file, json, body. Json set to
  // null counts as absent and lets `body` through. Only a body that really comes from `json` adds
  // a Content-Type, and only if no header has that name in any letter case. A JSON string is sent
  // without quotes. Among shortcuts 201 beats 404 and 200 beats 404, whatever the written order.
  const Case cases[] = {
      {R"("plain")", text(200, {}, "plain")},
      {R"({"404": "gone"})", text(404, {}, "gone")},
      {R"({"404": "a", "201": "b"})", text(201, {}, "b")},
      {R"({"404": "a", "200": "b"})", text(200, {}, "b")},
      {R"({"status": 204})", {.status = 204, .body = {ResolvedBody::Empty{}}}},
      {R"({})", {.body = {ResolvedBody::Empty{}}}},
      {R"({"json": {"b": 1, "a": [true]}})", text(200, json_type, R"({"b":1,"a":[true]})")},
      {R"({"json": "bare"})", text(200, json_type, "bare")},
      {R"({"json": 1, "headers": {"content-TYPE": "text/plain"}})", text(200, {{"content-TYPE", "text/plain"}}, "1")},
      {R"({"body": "b", "json": [1]})", text(200, json_type, "[1]")},
      {R"({"body": "b", "json": null})", text(200, {}, "b")},
      {R"({"body": "b", "json": 1, "template": "t"})", {.body = {ResolvedBody::Template{"t"}}}},
      {R"({"file": "f", "template_file": "tf", "template": "t"})", {.body = {ResolvedBody::Template{"t"}}}},
      {R"({"file": "f", "templateFile": "tf"})", {.body = {ResolvedBody::TemplateFile{"tf"}}}},
      {R"({"file": "f", "json": 1})", {.body = {ResolvedBody::File{"f"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve(c.section), c.resolved) << c.section;
  // A response with nothing set has an Empty body, while an empty set of shortcuts resolves to
  // status 200 with an empty text.
  EXPECT_EQ(ResponseConfig{}.into_resolved_response(), ResolvedResponse{.body = {ResolvedBody::Empty{}}});
  EXPECT_EQ(ResponseConfig{StatusShortcuts{}}.into_resolved_response(), text(200, {}, ""));
}

std::uint64_t test_hash(std::string_view text) { return support::fnv1a64(text); }

// A section that cannot be read fails in `resolve`; the Result carries only errors from building
// the generator.
Result<types::ResponseGenerator> generate(std::string_view section, std::optional<support::Path> dir = {}) {
  return runtime::block_on(into_response_generator(resolve(section), std::move(dir), test_hash));
}

TEST(ResponseGenerator, ReadsFilesAndHashesTemplatesOnce) {
  const TemporaryDirectory dir;
  dir.write("body.bin", "bytes");
  dir.write("page.tpl", "{{ name }}");

  const auto file = unwrap(generate(R"({"file": "body.bin", "status": 201, "headers": {"a": "b"}})", dir.path()));
  EXPECT_EQ(file.status, 201);
  EXPECT_EQ(file.headers, (types::ResponseHeaders{{"a", "b"}}));
  EXPECT_EQ(*std::get<types::BodySource::FileBytes>(file.body.source).bytes, "bytes");

  // An absolute path ignores the base directory, here one that does not hold the file. The path
  // goes into the JSON unescaped, so it must hold no quotes or backslashes.
  const std::string absolute = (dir.path() / "body.bin").string();
  const auto absolute_file = unwrap(generate(fmt::format(R"({{"file": "{}"}})", absolute), support::Path("/nowhere")));
  EXPECT_EQ(*std::get<types::BodySource::FileBytes>(absolute_file.body.source).bytes, "bytes");

  // A missing body file is no error at this stage: the generator keeps the joined path instead of
  // the bytes.
  const auto missing = unwrap(generate(R"({"file": "missing.bin"})", dir.path()));
  EXPECT_EQ(std::get<types::BodySource::FilePath>(missing.body.source).path, (dir.path() / "missing.bin").string());

  const auto from_file = unwrap(generate(R"({"template_file": "page.tpl"})", dir.path()));
  const auto& page = std::get<types::BodySource::Template>(from_file.body.source);
  EXPECT_EQ(page.text, "{{ name }}");
  EXPECT_EQ(page.hash, test_hash("{{ name }}"));

  // The hash covers the text after JSON unescaping, `{"status": 1}`. No directory is needed, since
  // nothing is read from disk.
  const auto inline_template = unwrap(generate(R"({"template": "{\"status\": 1}"})"));
  EXPECT_TRUE(inline_template.full_response);
  EXPECT_EQ(std::get<types::BodySource::Template>(inline_template.body.source).hash, test_hash(R"({"status": 1})"));

  const auto json = unwrap(generate(R"({"json": {"a": 1}})"));
  EXPECT_EQ(*std::get<types::BodySource::Bytes>(json.body.source).bytes, R"({"a":1})");
  EXPECT_EQ(json.headers, (types::ResponseHeaders{{"Content-Type", "application/json"}}));
  EXPECT_EQ(*std::get<types::BodySource::Bytes>(unwrap(generate("{}")).body.source).bytes, "");

  // A template file has to be readable when the generator is built, unlike a body file.
  EXPECT_EQ(error_of(generate(R"({"template_file": "gone.tpl"})", dir.path())),
            fmt::format("Failed to read template file {}: No such file or directory (os error 2)",
                        (dir.path() / "gone.tpl").string()));
}

// Codes are checked while building, not while reading, and 100 to 999 are the accepted bounds. The
// key `600` is not a shortcut, so that section counts as empty and still builds.
TEST(ResponseGenerator, Statuses) {
  for (const auto* valid : {R"({"status": 100})", R"({"status": 999})", R"({"600": "x"})"}) {
    EXPECT_TRUE(generate(valid)) << valid;
  }
  EXPECT_EQ(error_of(generate(R"({"status": 99})")), "Invalid status code 99: invalid status code");
  EXPECT_EQ(error_of(generate(R"({"status": 1000})")), "Invalid status code 1000: invalid status code");
}

}  // namespace
}  // namespace tarnwhisk::config
