// Compiling mocks: the order of the checks, the body sources, the passthrough modes, and the layering of variables.

#include "config/mock_compilation.h"

#include <string>
#include <string_view>

#include "config/collection_config.h"
#include "config/template_hash.h"
#include "record/record.h"
#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Unwrapping here means that YAML which does not read fails the test at once and cannot pass for a
// compilation error.
MockConfig mock_of(std::string_view yaml) { return unwrap(record::read_yaml<MockConfig>(yaml)); }

// Compilation is asynchronous, so block_on drives it to its result. The directory is the base
// against which `file` and `template_file` names are resolved.
Result<types::MockDefinition> compile(std::string_view yaml, std::optional<support::Path> directory = {}) {
  return runtime::block_on(into_mock_definition(mock_of(yaml), std::move(directory)));
}

TEST(TemplateHash, FixedBitsForEachLengthClass) {
  // Every length class of the input: empty, 1-3, 4-7, 8-16 and the 16-byte rounds.
  std::vector<std::uint64_t> hashes;
  for (const std::string_view text :
       {"", "a", "abc", "abcd", "abcdefgh", "abcdefghijklmnop", "{{ now() }} and more text"})
    hashes.push_back(template_hash(text));
  // Sorting puts equal hashes side by side, so an adjacent_find that reaches the end proves that
  // all seven texts hash differently.
  std::ranges::sort(hashes);
  EXPECT_EQ(std::ranges::adjacent_find(hashes), hashes.end());
  // The same characters held in a literal and in a std::string must hash alike, so the result
  // depends on the content and not on where it is stored.
  EXPECT_EQ(template_hash("{{ x }}"), template_hash(std::string("{{ x }}")));
}

TEST(MockCompilation, ChecksInTheirOrder) {
  struct Case {
    std::string_view mock;
    std::string_view error;
  };
  // Several mocks break more than one rule, and the expected message shows which check runs first.
  // The first lacks `match` and also combines `sse` with `ws`, yet reports the missing match; the
  // fourth has a response body and a patch beside `sse`, yet reports the stream conflict. Moving a
  // check changes which message the user sees.
  for (const Case& c : {
           Case{"{id: a, sse: {}, ws: {}}", "Missing 'match' configuration"},
           Case{"{id: a, match: GET /, network_error: true, response: x}",
                "`network_error` cannot be combined with `response`, `patch`, `sse`, `ws` or request transforms — the "
                "connection drops, so there is no response to shape"},
           Case{"{id: a, match: GET /, sse: {}, ws: {}}", "Cannot combine `sse` and `ws` in one mock"},
           Case{"{id: a, match: GET /, sse: {events: [a]}, response: x, patch: {}}",
                "Cannot combine `sse`/`ws` with a full mock response body; `response` may only set extra headers"},
           Case{"{id: a, match: GET /, ws: {}, delay: 1s}",
                "Cannot combine `sse`/`ws` with a top-level `delay`; use per-event/per-action delays instead"},
           Case{
               "{id: a, match: GET /, response: x, request: {timeout: 1s}}",
               "Cannot combine full mock body (response.body/response.json) with request transforms. Use either a full "
               "mock OR passthrough with request transforms."},
           Case{
               "{id: a, match: GET /, response: {json: 1}, patch: {}}",
               "Cannot combine top-level `patch` with full mock response. Use either `patch` (upstream passthrough) or "
               "`response` (full mock), not both."},
           Case{"{id: a, match: GET /, response: {status: 99}}", "Invalid status code 99: invalid status code"},
           Case{"{id: a, match: GET /, response: {status: 1000}}", "Invalid status code 1000: invalid status code"},
           Case{"{id: a, match: GET /, delay: 250}",
                "Invalid top-level delay: Invalid duration format: 250. Expected format: '100ms', '1s', '500us'"},
           Case{"{id: a, match: POST /, ws: {}}", "`ws` mocks must match GET (the WebSocket handshake method)"},
       }) {
    EXPECT_EQ(error_of(compile(c.mock)), c.error) << c.mock;
  }
  // A dropped connection may still be delayed, and an empty `request` does not count as a
  // transform, so neither triggers the `network_error` conflict.
  EXPECT_TRUE(compile("{id: a, match: GET /, network_error: true, delay: 1s, request: {}}"));
  // 100 and 999 are the accepted ends of the status range; 99 and 1000 in the table above fall
  // just outside it.
  EXPECT_TRUE(compile("{id: a, match: GET /, response: {status: 100}}"));
  // A single mock with `serve` compiles here without complaint. The refusal for want of an entity
  // world comes from compiling a collection, tested further down.
  EXPECT_TRUE(compile("{id: a, match: GET /, response: {status: 999}, serve: rest, when: {machine: m}}"));
}

TEST(MockCompilation, BodiesAndModes) {
  const TemporaryDirectory folder;
  folder.write("body.txt", "from file");
  folder.write("page.j2", "{{ body }}");

  // A body file that exists is read during compilation, and its bytes are held in the definition.
  const auto file = unwrap(compile("{id: a, match: GET /, response: {file: body.txt}}", folder.path()));
  EXPECT_EQ(*std::get<types::BodySource::FileBytes>(file.response.body.source).bytes, "from file");
  // A body file that cannot be found is no error: the definition keeps the joined path in place of
  // the bytes. A missing template file, below, fails the compilation.
  const auto missing = unwrap(compile("{id: a, match: GET /, response: {file: gone.txt}}", folder.path()));
  EXPECT_EQ(std::get<types::BodySource::FilePath>(missing.response.body.source).path,
            (folder.path() / "gone.txt").native());

  // A template is loaded as text together with its hash, which must equal template_hash of that
  // same text. This one uses `body`, and needs_body is set for it.
  const auto page = unwrap(compile("{id: a, match: GET /, response: {template_file: page.j2}}", folder.path()));
  const auto& text = std::get<types::BodySource::Template>(page.response.body.source);
  EXPECT_EQ(text.text, "{{ body }}");
  EXPECT_EQ(text.hash, template_hash("{{ body }}"));
  EXPECT_TRUE(page.response.needs_body);
  EXPECT_EQ(error_of(compile("{id: a, match: GET /, response: {template_file: gone.j2}}", folder.path())),
            fmt::format("Failed to read template file {}: No such file or directory (os error 2)",
                        (folder.path() / "gone.j2").native()));

  // A network error is carried as an ordinary template body whose rendered JSON holds a marker
  // header. Code that recognises the marker depends on this exact name and value.
  const auto network = unwrap(compile("{id: a, match: GET /, network_error: true}"));
  EXPECT_EQ(std::get<types::BodySource::Template>(network.response.body.source).text,
            R"({"headers": {"x-tarnwhisk-network-error": "1"}, "body": ""})");

  using Passthrough = types::ResponseMode::Passthrough;
  // A response with a status but no body does not replace the upstream answer, so the mode is
  // passthrough. The top-level delay ends up on the response in either mode.
  const auto relay = unwrap(compile("{id: a, match: GET /, delay: 10ms, response: {status: 202}}"));
  EXPECT_TRUE(std::holds_alternative<Passthrough>(relay.response.mode.mode));
  EXPECT_EQ(relay.response.delay, std::chrono::milliseconds(10));
  const auto full = unwrap(compile("{id: a, match: GET /, delay: 10ms, response: done}"));
  EXPECT_TRUE(std::holds_alternative<types::ResponseMode::Full>(full.response.mode.mode));
  const auto patched = unwrap(compile("{id: a, match: GET /, patch: {headers: {add: {x: '1'}}}}"));
  EXPECT_EQ(std::get<Passthrough>(patched.response.mode.mode).patches.size(), 1u);
  // An empty patch has no steps to apply, so it does not switch the mock to passthrough as the
  // patch with one added header does.
  const auto empty_patch = unwrap(compile("{id: a, match: GET /, patch: {}}"));
  EXPECT_TRUE(std::holds_alternative<types::ResponseMode::Full>(empty_patch.response.mode.mode));

  // The match names no method, so `ws` supplies GET, and the `upgrade` criterion is appended after
  // the configured header `x`. The count of two shows that the user's header survives.
  const auto ws = unwrap(compile("{id: a, match: {url: /ws, headers: {x: y}}, ws: {echo: true}}"));
  EXPECT_EQ(ws.matcher.methods, std::vector{types::Method::get()});
  ASSERT_EQ(ws.matcher.headers.size(), 2u);
  EXPECT_EQ(ws.matcher.headers.back().name, "upgrade");
  const auto forward =
      unwrap(compile("{id: a, match: GET /, request: {forward_to: 'http://up', headers: {add: {a: b}}}}"));
  EXPECT_EQ(forward.request_transforms->forward_to, "http://up");
  EXPECT_EQ(forward.request_transforms->patches.size(), 1u);
  // A `request` section without content leaves the optional empty, so later code sees no
  // transforms at all and not an empty set of them.
  EXPECT_FALSE(unwrap(compile("{id: a, match: GET /, request: {}}")).request_transforms);
}

TEST(CollectionCompilation, LayersVariablesAndChecksServe) {
  // The second layer wins key by key and the merge is shallow: `b` becomes 2 and nothing of {"x":
  // 1} remains. With neither layer present the result is absent, not an empty object.
  const auto merged = merge_vars(R"({"a": 1, "b": {"x": 1}})"_json.as_object(), R"({"b": 2, "c": 3})"_json.as_object());
  EXPECT_EQ(json::Value(*merged), R"({"a": 1, "b": 2, "c": 3})"_json);
  EXPECT_FALSE(merge_vars(std::nullopt, std::nullopt));

  // The `outer` argument stands for the registry's variables, the lowest layer, over which the
  // collection's and then the mock's own are laid.
  auto compile_all = [](std::string_view yaml, std::optional<json::Object> outer = {}) {
    return runtime::block_on(
        into_mock_definitions(unwrap(record::read_yaml<MockCollectionConfig>(yaml)), std::nullopt, std::move(outer)));
  };
  const auto definitions = unwrap(compile_all(R"(
vars: {b: collection, c: collection}
mocks:
- {id: one, match: GET /1, vars: {c: {nested: 1}}}
- {id: two, match: GET /2}
)",
                                              R"({"a": "registry", "b": "registry"})"_json.as_object()));
  ASSERT_EQ(definitions.size(), 2u);
  // For the first mock `a` comes from the registry, `b` from the collection, which overrides the
  // registry, and `c` from the mock. The second mock has no variables, so its `c` falls back to
  // the collection's: one mock's layer must not leak into the next.
  EXPECT_EQ(json::Value(*definitions[0].vars), R"({"a": "registry", "b": "collection", "c": {"nested": 1}})"_json);
  EXPECT_EQ(json::Value(*definitions[1].vars), R"({"a": "registry", "b": "collection", "c": "collection"})"_json);
  EXPECT_FALSE(unwrap(compile_all("mocks: [{id: a, match: GET /}]"))[0].vars);

  // The `serve` conflicts are checked before the match, since this mock has none and still reports
  // the conflict. The mere presence of `request` counts here, even when it is empty.
  EXPECT_EQ(
      error_of(compile_all("mocks: [{id: s, serve: rest, request: {}}]")),
      "mock `s`: cannot combine `serve: rest` with request transforms — a served schema produces the response, so "
      "there is nothing left to shape. To override part of it, write a separate mock at a higher priority.");
  EXPECT_EQ(error_of(compile_all("mocks: [{id: s, serve: {protocol: graphql}, response: body}]")),
            "mock `s`: cannot combine `serve: graphql` with a full mock response body — a served schema produces the "
            "response, so there is nothing left to shape. To override part of it, write a separate mock at a higher "
            "priority.");
  EXPECT_EQ(error_of(compile_all("mocks: [{id: s, serve: rest}]")), "Missing 'match' configuration");
  // A response with just a status is not a full body, so it passes the conflict check and the mock
  // gets as far as the missing entity world.
  EXPECT_EQ(
      error_of(compile_all("mocks: [{id: ok, match: GET /}, {id: s, serve: rest, match: GET /, response: {status: "
                           "201}}]")),
      "mock `s`: `serve:` needs the entity world, which only the registry's loader supplies");
  // One failing mock fails the whole collection, although the first compiled.
  EXPECT_EQ(error_of(compile_all("mocks: [{id: ok, match: GET /}, {id: bad}]")), "Missing 'match' configuration");
}

}  // namespace
}  // namespace tarnwhisk::config
