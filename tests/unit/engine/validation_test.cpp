// The validator: which findings a collection gets, where they point, and that no finding stops the others.

#include "engine/validation.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "runtime/block_on.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::engine {
namespace {

// Takes the text by value so that it can be moved into the validation, which runs to its end
// before this returns.
ValidationResult check_yaml(std::string text) { return runtime::block_on(validate_content(std::move(text), "yaml")); }

// Joins kind and message and keeps the order of reporting, so one comparison covers all three.
std::vector<std::string> error_texts(const ValidationResult& result) {
  std::vector<std::string> texts;
  for (const ValidationError& error : result.errors) {
    texts.push_back(fmt::format("{}: {}", name_of(error.error_type), error.message));
  }
  return texts;
}

std::vector<std::string> warning_texts(const ValidationResult& result) {
  std::vector<std::string> texts;
  for (const ValidationWarning& warning : result.warnings) {
    texts.push_back(fmt::format("{}: {}", name_of(warning.error_type), warning.message));
  }
  return texts;
}

TEST(Validation, RulesReportEveryFaultOfEveryMock) {
  // The first mock is disabled and still checked in full. The mock `machine` carries a broken
  // state template that gets no finding of its own here, because the collection as a whole fails
  // to convert.
  const auto result = check_yaml(R"(mocks:
- id: users
  enabled: false
  match: {methods: [get, "BAD METHOD"], url: "regex:(", headers: {"x y": a}}
  response: {status: 600, body: a, json: {}, template: "{{ x "}
  delay: soon
- id: streams
  match: GET /s
  ws: {on_connect: [{delay: never}]}
  patch: {regex: [{pattern: "(", replacement: "{{ y"}], headers: {add: {"a b": "{{ z"}, remove: ["c d"]}}
  delay: 1ms
- id: users
  request: {}
- id: forward
  match: GET /f
  request: {forward_to: "HTTPS://x", rewrite_path: "{{ a", delay: "5", headers: {add: {"b c": v}}}
  response: {body: x}
- id: machine
  match: GET /m
  when: {machine: door}
  states: {open: {body: "{{ x"}}
- id: fired
  match: GET /f2
  fire: {machine: door, event: open}
)");
  // Findings follow the order of the mocks, with the conversion error last. Where the wording
  // comes from a parser, the expected text borrows the actual message, which leaves just the kind
  // and the position checked. `substr(28)` skips exactly the length of `Template validation
  // failed: `, so that prefix is still compared.
  EXPECT_EQ(
      error_texts(result),
      (std::vector<std::string>{
          "InvalidMethod: Invalid HTTP method 'BAD METHOD': invalid HTTP method",
          "InvalidRegex: Invalid URL pattern: Invalid regex pattern '(': missing closing )",
          "InvalidHeaderName: Invalid header name: 'x y'",
          "InvalidStatusCode: Invalid HTTP status code: 600",
          std::string("MutuallyExclusiveFields: Multiple response body fields set: body, template, json. Only one of "
                      "body, template, file, template_file, json may be used."),
          "TemplateError: Template validation failed: " + result.errors.at(5).message.substr(28),
          "InvalidDuration: Invalid top-level delay duration: 'soon'",
          "ConflictingModes: Cannot combine `sse`/`ws` with `patch`",
          "ConflictingModes: Cannot combine `sse`/`ws` with a top-level `delay`",
          "InvalidStreamingConfig: " + result.errors.at(9).message,
          "InvalidPatchRegex: " + result.errors.at(10).message,
          "TemplateError: " + result.errors.at(11).message,
          "InvalidPatchHeaderName: Invalid header name in patch: 'a b'",
          "TemplateError: " + result.errors.at(13).message,
          "InvalidPatchHeaderName: Invalid header name in patch remove: 'c d'",
          "MissingField: Missing 'match' configuration",
          "MissingField: Missing 'response' configuration",
          "InvalidDuration: Invalid request delay duration: '5'",
          "InvalidUrl: Invalid forward_to URL: 'HTTPS://x' (must start with http:// or https://)",
          "InvalidRewritePathTemplate: " + result.errors.at(19).message,
          "InvalidRequestHeaderName: Invalid request header name: 'b c'",
          "ConflictingModes: Cannot combine request transforms with full mock response (response.body/response.json)",
          "ConversionError: " + result.errors.at(22).message,
      }));
  // The list above took these two messages from the result itself, so their fixed openings are
  // checked here.
  EXPECT_THAT(result.errors.at(19).message, testing::StartsWith("Invalid Jinja-like template in rewrite_path: "));
  EXPECT_THAT(result.errors.at(22).message, testing::StartsWith("Failed to convert config to mock definitions: "));
  EXPECT_EQ(warning_texts(result),
            (std::vector<std::string>{"DisabledMock: Mock is disabled", "DuplicateId: Duplicate mock ID: 'users'",
                                      "EmptyRequestTransform: Empty request transform section (no fields set)"}));
  // A repeated id points at the first line that holds it.
  EXPECT_EQ(result.warnings.at(1).line_number, 2u);
  EXPECT_EQ(result.warnings.at(1).snippet,
            (SourceSnippet{.text = "- id: users", .line = 2, .highlight_start = 6, .highlight_end = 11}));
  EXPECT_EQ(result.errors.at(3).line_number, 5u);
  EXPECT_EQ(result.errors.at(3).mock_id, "users");
  // A missing `match` has no text to point at, so the finding carries no line.
  EXPECT_EQ(result.errors.at(15).line_number, std::nullopt);
  EXPECT_EQ(result.warnings.at(2).line_number, std::nullopt);
}

TEST(Validation, StateTemplatesAreCheckedOnceTheCollectionCompiles) {
  // The same mock as in the test above, now without neighbours that prevent conversion: its state
  // template is reached and reported under the mock's id.
  const auto result = check_yaml(R"(mocks:
- id: machine
  match: GET /m
  when: {machine: door}
  states: {open: {body: "{{ x"}}
)");
  ASSERT_EQ(result.errors.size(), 1u) << error_texts(result).at(0);
  EXPECT_EQ(result.errors[0].error_type, ErrorType::TemplateError);
  EXPECT_EQ(result.errors[0].mock_id, "machine");
}

TEST(Validation, StreamTemplatesAreCheckedAsResponseTemplatesAre) {
  // Only the syntax is checked, so undefined names such as `b` pass. The plain event `{{ plain
  // data }}` passes as well, since text outside a template field is never parsed as one.
  const auto result = check_yaml(R"(mocks:
- id: socket
  match: GET /ws
  ws:
    on_connect: [{send_template: "{{ request.path }}"}, {send_template: "{{ a"}]
    on_message: [{match: {any: true}, actions: [{send_template: "{% if x %}"}]}]
- id: events
  match: GET /sse
  sse:
    events: ["{{ plain data }}", {data_template: "{{ b }}"}, {data_template: "{{ c | }}"}]
)");
  // Each line is that of the list holding the template: `on_connect` on 5, `on_message` on 6 and
  // the events on 10.
  const std::pair<std::string_view, std::size_t> expected[] = {
      {"Invalid template in ws send_template: ", 5},
      {"Invalid template in ws send_template: ", 6},
      {"Invalid template in sse data_template: ", 10},
  };
  // Stops the test on a wrong count, because the loop indexes the errors by position.
  ASSERT_EQ(result.errors.size(), std::size(expected)) << testing::PrintToString(error_texts(result));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(result.errors[i].error_type, ErrorType::TemplateError);
    EXPECT_THAT(result.errors[i].message, testing::StartsWith(std::string(expected[i].first)));
    EXPECT_EQ(result.errors[i].line_number, expected[i].second);
  }
}

TEST(Validation, OverlapsFollowTheMayOverlapTable) {
  // Twelve mocks make 66 pairs, of which five are reported. `c` differs from `a` in its method,
  // `f` from `g` in an exact header value, and `h` and `i` are kept from the others on `/x` by
  // their scope. `j` and `k` match the same path as `a` but are left out, one for `once`, the
  // other for `serve`.
  const auto result = check_yaml(R"(mocks:
- {id: a, match: GET /users/42, response: a}
- {id: b, match: {methods: [GET], url: "prefix:/users"}, priority: 50, response: b}
- {id: c, match: POST /users/42, response: c}
- {id: d, match: {url: "prefix:/api"}, response: d}
- {id: e, match: {url: "suffix:.json"}, response: e}
- {id: f, match: {methods: [GET], url: "/x", headers: {x-mode: a}}, response: f}
- {id: g, match: {methods: [GET], url: "/x", headers: {x-mode: b}}, response: g}
- {id: h, match: {methods: [GET], url: "/x", headers: {x-mode: "?"}}, scope: s, response: h}
- {id: i, match: {methods: [GET], url: "/x", headers: {x-mode: "!"}}, scope: s, response: i}
- {id: j, match: GET /users/42, once: true, response: j}
- {id: k, match: {url: /users/42}, serve: rest}
- {id: l, match: {methods: [GET], url: "/x", headers: {x-mode: "!"}}, response: l}
)");
  // The streamed part is evaluated only when the expectation fails, so `at(0)` is not reached on
  // an empty list.
  EXPECT_TRUE(result.errors.empty()) << error_texts(result).at(0);
  // A prefix and a suffix can always meet, as `/users/1.json` does for `b` and `e`, while the
  // prefixes `/users` and `/api` can't. Differing priorities don't silence a warning; they are
  // just quoted in it.
  EXPECT_EQ(warning_texts(result),
            (std::vector<std::string>{
                "OverlappingPatterns: Mocks 'a' and 'b' may have overlapping patterns (priority: 100 vs 50)",
                "OverlappingPatterns: Mocks 'b' and 'e' may have overlapping patterns (priority: 50 vs 100)",
                "OverlappingPatterns: Mocks 'd' and 'e' may have overlapping patterns (priority: 100 vs 100)",
                "OverlappingPatterns: Mocks 'f' and 'l' may have overlapping patterns (priority: 100 vs 100)",
                "OverlappingPatterns: Mocks 'g' and 'l' may have overlapping patterns (priority: 100 vs 100)",
            }));
  // The finding names both mocks in one id and points at the line of the first.
  EXPECT_EQ(result.warnings.at(0).mock_id, "a and b");
  EXPECT_EQ(result.warnings.at(0).line_number, 2u);
}

TEST(Validation, OverlapWarningsStopAtAHundredThousand) {
  // 460 mocks of one URL make 105,570 pairs.
  std::string yaml = "mocks:\n";
  // Doubled braces are how `fmt` writes literal ones; the single pair takes the number.
  for (int mock = 0; mock < 460; ++mock) yaml += fmt::format("- {{id: m{}, match: GET /same, response: x}}\n", mock);
  const auto result = check_yaml(yaml);
  EXPECT_TRUE(result.errors.empty());
  // The last 5,570 pairs go unreported, and reaching the limit adds neither an error nor a further
  // warning.
  EXPECT_EQ(result.warnings.size(), 100'000u);
  EXPECT_EQ(result.warnings.front().mock_id, "m0 and m1");
}

TEST(Validation, GraphqlAndJsonPathCriteriaKeepMocksApart) {
  // The first five share one method and URL, as do the last three, so within each group the
  // GraphQL or JSON path criterion alone decides.
  const auto result = check_yaml(R"(mocks:
- {id: q, match: {methods: [POST], url: /graphql, graphql: query}, response: a}
- {id: m, match: {methods: [POST], url: /graphql, graphql: mutation}, response: b}
- {id: i, match: {methods: [POST], url: /graphql, graphql: {introspection: true}}, response: c}
- {id: star, match: {methods: [POST], url: /graphql, graphql: "*"}, response: d}
- {id: named, match: {methods: [POST], url: /graphql, graphql: GetA}, response: e}
- {id: p1, match: {methods: [PUT], url: /b, body: {json_path: {"$.a": 1}}}, response: f}
- {id: p2, match: {methods: [PUT], url: /b, body: {json_path: {"$.b": 1}}}, response: g}
- {id: p3, match: {methods: [PUT], url: /b, body: {json_path: {"$.a": 2}}}, response: h}
)");
  EXPECT_TRUE(result.errors.empty()) << error_texts(result).at(0);
  std::vector<std::string> pairs;
  for (const ValidationWarning& warning : result.warnings) pairs.push_back(warning.mock_id.value_or(""));
  // Seven of the ten GraphQL pairs may meet. Query and mutation exclude each other, introspection
  // excludes a mutation and a named operation, and a bare name fits both kinds. `p1` and `p3` are
  // reported although they want 1 and 2 at `$.a`: equal paths suffice, and different values don't
  // keep them apart.
  EXPECT_EQ(pairs, (std::vector<std::string>{"q and i", "q and star", "q and named", "m and star", "m and named",
                                             "i and star", "star and named", "p1 and p3"}));
}

// Every section a collection may hold reads and compiles; the served schemas are named but never loaded.
TEST(Validation, EverySectionOfAValidCollectionPasses) {
  // The parts refer to each other: the POST mock fires `open`, which the `closed` state of `door`
  // reacts to, and the mock `door` answers for both states of that machine.
  const auto result = check_yaml(R"(vars: {greeting: hello}
machines:
  door:
    states:
    - {name: closed, on: {open: open}}
    - {name: open, after: {5s: closed}}
world:
  seed: 7
  schemas: [shop.openapi.yaml, api.graphql]
  counts: {User: 3}
mocks:
- {id: greet, vars: {who: world}, match: GET /greet, response: {template: "{{ vars.greeting }} {{ vars.who }}"}}
- {id: open, match: POST /door, fire: {machine: door, event: open}, response: opening}
- {id: door, match: GET /door, when: {machine: door}, states: {closed: shut, open: {status: 202, body: ajar}}}
- {id: rest, match: {url: "prefix:/api"}, serve: {protocol: rest, schema: shop.openapi.yaml,
   behaviour: {conditional: true, soft_delete: false, problem_json: true, replica_lag: 0, idempotency: false}}}
- {id: graphql, match: {url: /graphql}, serve: graphql}
- {id: socket, match: GET /ws, ws: {on_connect: [{send: hi}], echo: true}}
- {id: events, match: GET /events, sse: {events: [{data: one}, {data: two, delay: 10ms}]}}
- {id: forward, match: GET /f, request: {forward_to: "http://127.0.0.1:1", headers: {add: {x-a: b}}}}
- {id: patched, match: GET /p, patch: {headers: {add: {x-b: c}}}}
)");
  EXPECT_TRUE(result.errors.empty()) << error_texts(result).at(0);
  // Warnings must be absent too, so the mocks have to stay clear of each other's URLs; a new one
  // that overlaps would fail here.
  EXPECT_TRUE(result.warnings.empty()) << warning_texts(result).at(0);

  // What the loader refuses of a served mock without looking at the world, the validator reports.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {"{id: soap, match: GET /a, serve: soap}", "`soap` is not a protocol `serve:` understands"},
      {"{id: rest, match: GET /b, serve: rest}", "`serve: rest` mounts every operation at its own method"},
  };
  for (const auto& [mock, message] : refused) {
    // Each mock gets a collection of its own, so one refusal can't hide the other. Braces inside
    // the inserted text are not read as placeholders.
    const auto served = check_yaml(fmt::format("mocks:\n- {}\n", mock));
    ASSERT_EQ(served.errors.size(), 1u) << mock;
    EXPECT_EQ(served.errors[0].error_type, ErrorType::ConversionError);
    EXPECT_THAT(served.errors[0].message, testing::HasSubstr(message));
  }
}

// A URL pattern validates as the loader reads it: an absolute URL by its path, its authority left to the Host header.
TEST(Validation, AbsoluteUrlsAreCheckedByTheirPath) {
  // An empty message marks a URL that must pass. The failing ones quote `/a/:` and `/v[1`, which
  // shows that scheme and host were cut off before the pattern was compiled.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://api.example.com/users/:id", ""},
      {"https://api.example.com:8443/files/{name}.json", ""},
      {"http://api.example.com", ""},
      {"https://api.example.com/a/:", "Invalid URL pattern: Failed to convert Express-style pattern '/a/:' to regex: "},
      {"http://api.example.com/v[1", "Invalid URL pattern: Invalid regex pattern '/v[1': "},
  };
  for (const auto& [url, message] : cases) {
    // The quotes keep YAML from reading the braces, brackets and colons of the URL as its own
    // syntax.
    const auto result = check_yaml(fmt::format("mocks:\n- {{id: a, match: {{url: \"{}\"}}, response: ok}}\n", url));
    if (message.empty()) {
      EXPECT_TRUE(result.errors.empty()) << url << ": " << error_texts(result).at(0);
      continue;
    }
    // Only the first error is compared, so further ones caused by the same pattern don't matter.
    ASSERT_FALSE(result.errors.empty()) << url;
    EXPECT_EQ(result.errors[0].error_type, ErrorType::InvalidRegex) << url;
    EXPECT_THAT(result.errors[0].message, testing::StartsWith(message));
    EXPECT_EQ(result.errors[0].line_number, 2u) << url;
  }
}

TEST(Validation, FilesFormatsAndParseErrors) {
  const TemporaryDirectory folder;
  folder.write("a.yaml", "mocks:\n- {id: a, match: GET /a, response: {file: missing.txt}}\n");
  folder.write("b.txt", "x");
  folder.write("c.ts", "x");
  // Makes `d.json` a directory, to show that a matching extension is not enough.
  folder.write("d.json/inner", "x");
  folder.write("e.json", "{\n  \"mocks\": [\n    5\n  ]\n}");
  const auto results = runtime::block_on(validate_directory(folder.path()));
  // Left are `a.yaml`, `c.ts` and `e.json`, in the order of their names. The text file is passed
  // over without a finding.
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(error_texts(results[0]),
            std::vector<std::string>{"FileNotFound: Referenced file does not exist: missing.txt"});
  // The relative name is resolved against the folder of the mock file, not the working directory.
  EXPECT_EQ(results[0].errors[0].suggestion, "Expected file at: " + (folder.path() / "missing.txt").native());
  EXPECT_EQ(error_texts(results[1]),
            std::vector<std::string>{"ScriptError: Script mock validation requires the `scripting` feature"});
  EXPECT_EQ(results[2].errors.at(0).error_type, ErrorType::ParseError);
  EXPECT_EQ(results[2].errors[0].line_number, 3u);
  // The number 5 stands where a mock should be. It is the last character of the line, so the
  // highlight ends at column 5.
  EXPECT_EQ(results[2].errors[0].snippet, (SourceSnippet{.text = "    5", .line = 3, .highlight_end = 5}));

  // Named directly, the file that the directory scan passed over gets an error.
  EXPECT_EQ(error_texts(runtime::block_on(validate_file(folder.path() / "b.txt"))),
            std::vector<std::string>{"UnsupportedFormat: Unsupported file format: Some(\"txt\")"});
  // The extension is unsupported here too, but the failed read is what gets reported first.
  EXPECT_EQ(runtime::block_on(validate_file(folder.path() / "gone.txt")).errors.at(0).error_type,
            ErrorType::FileReadError);
  // Format names are compared with their case, so `JSON` is unknown.
  EXPECT_EQ(error_texts(runtime::block_on(validate_content("{}", "JSON"))),
            std::vector<std::string>{"UnsupportedFormat: Unsupported format: JSON"});
  EXPECT_EQ(extract_parse_error_info("bad at line 9 column 1", "a\nb").line_number, 9u);
  EXPECT_EQ(extract_parse_error_info("bad at line 9 column 1", "a\nb").snippet, std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::engine
