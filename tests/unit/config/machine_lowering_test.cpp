// Machine bindings lowered into one response template.

#include "config/machine_lowering.h"

#include <string>
#include <string_view>

#include "core/machines.h"
#include "json/writer.h"
#include "record/record.h"
#include "template/engine.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Reading and lowering both have to succeed; expected refusals go through the `error` helper
// further down.
MockConfig lowered(std::string_view yaml) {
  MockConfig mock = unwrap(record::read_yaml<MockConfig>(yaml));
  unwrap(lower_machine_bindings(mock));
  return mock;
}

// Needs a structured response whose template text is set, as neither is checked. Returning a copy
// lets callers pass a temporary mock.
std::string template_of(const MockConfig& mock) {
  return *std::get<StructuredResponse>(mock.response->form).template_text;
}

TEST(MachineLowering, FiresThenChoosesByStateInNameOrder) {
  const MockConfig mock = lowered(R"(
id: door
when: {machine: door, key: '{{ params.id }}'}
fire: {machine: door, event: open, key: 'order "1"'}
response: ignored
states:
  open: {status: 404, headers: {b: '2', a: '1'}, body: ok}
  closed: '{"ok": true}'
)");
  // The event is fired before the state is read, so the answer reflects the state after the move.
  // Branches follow the names, `closed` before `open`, not the order in the YAML. A key that is
  // one template expression loses its braces and is evaluated, while a plain key becomes a quoted
  // literal with its quotes escaped.
  EXPECT_EQ(
      template_of(mock),
      "{%- set _fired = machine_fire(machine=\"door\", key=\"order \\\"1\\\"\", event=\"open\") -%}\n"
      "{%- set _at = machine_state(machine=\"door\", key=params.id) -%}\n"
      "{%- if _at == \"closed\" -%}\n"
      "{\"status\": 200, \"headers\": {}, \"body\": {\"ok\": true}}\n"
      "{%- elif _at == \"open\" -%}\n"
      "{\"status\": 404, \"headers\": {\"a\":\"1\",\"b\":\"2\"}, \"body\": \"ok\"}\n"
      "{%- else -%}\n"
      "{\"status\": 501, \"body\": {\"error\": \"mock `door` has no response for this state\", \"state\": {{ _at | "
      "json_encode }}}}\n"
      "{%- endif -%}");
  // The bindings now live in the template, so their fields are cleared.
  EXPECT_FALSE(mock.when || mock.fire || mock.states);
}

TEST(MachineLowering, ResponsesWithoutStatesAndFailures) {
  // With no key an empty one is used, and with no response the answer is 200 with an empty object.
  EXPECT_EQ(template_of(lowered("{id: a, fire: {machine: m, event: e}}")),
            "{%- set _fired = machine_fire(machine=\"m\", key=\"\", event=\"e\") -%}\n{\"status\": 200, \"body\": {}}");
  // `json` wins over `body`. Without `states` the machine's state is not read at all.
  EXPECT_EQ(template_of(lowered("{id: a, when: {machine: m}, response: {json: [1], body: x}}")),
            "{\"status\": 200, \"headers\": {}, \"body\": [1]}");
  EXPECT_EQ(key_expression(std::string(" {{captures.id}} ")), "captures.id");
  // States with neither `when` nor `fire` leave the mock as it was. Together with a `fire` they
  // are an error, as the first case below shows.
  const MockConfig untouched = lowered("{id: a, states: {s: x}, response: y}");
  EXPECT_TRUE(untouched.states);

  const auto error = [](std::string_view yaml) {
    MockConfig mock = unwrap(record::read_yaml<MockConfig>(yaml));
    return error_of(lower_machine_bindings(mock));
  };
  EXPECT_EQ(error("{id: a, fire: {machine: m, event: e}, states: {s: x}}"),
            "mock `a`: `states:` chooses by machine state and needs a `when:` to say which machine");
  EXPECT_EQ(error("{id: a, when: {machine: m}, states: {s: {'200': x}}}"),
            "mock `a`: a per-state response is one response, not a status map");
  EXPECT_EQ(error("{id: a, when: {machine: m}, response: {file: a.json}}"),
            "mock `a`: a per-state response cannot come from a file yet — inline it as `body`, `json` or `template`");
}

TEST(MachineLowering, WritesBodiesAsJsonOnce) {
  const auto body_of = [](std::string_view response) {
    const std::string text =
        template_of(lowered(fmt::format("{{id: a, fire: {{machine: m, event: e}}, response: {}}}", response)));
    // Skips the 8 characters of `"body": `. The rest still ends with the brace that closes the
    // envelope, which is the extra `}` in each expectation below.
    return text.substr(text.find("\"body\": ") + 8);
  };
  EXPECT_EQ(body_of("{body: {ok: true}}"), R"({"ok":true}})");
  // A body text that holds a JSON array is written as that array, but the text `42` stays a
  // string. Given directly as the response, the same `42` comes out as a number.
  EXPECT_EQ(body_of("{body: '[1, 2]'}"), R"([1, 2]})");
  EXPECT_EQ(body_of("{body: '42'}"), R"("42"})");
  EXPECT_EQ(body_of("{body: 'say \"hi\"'}"), R"("say \"hi\""})");
  EXPECT_EQ(body_of("'plain words'"), R"("plain words"})");
  EXPECT_EQ(body_of("'42'"), R"(42})");
  EXPECT_EQ(body_of("'{{ x }}'"), R"({{ x }}})");
  EXPECT_EQ(body_of("{template: '{{ x }}'}"), R"({{ x }}})");
}

// Names, keys and ids that hold quotes, backslashes and tag openers stay what they are through the render.
TEST(MachineLowering, RendersNamesAndIdsOfAnyText) {
  // Declared in the process-wide registry, so the name should not clash with that of another test.
  // The one edge belongs to the machine as a whole and leads from the first state to `{{c}}`.
  core::global_machines()->declare(R"(lowering "m"\)", {.states = {{.name = R"(a"b\)"}, {.name = "{{c}}"}},
                                                        .edges = {{.event = R"(go\n")", .target = "{{c}}"}}});
  const MockConfig mock = lowered(R"(
id: 'x{{ y }}"\'
when: {machine: 'lowering "m"\', key: 'k\n"1"'}
fire: {machine: 'lowering "m"\', key: 'k\n"1"', event: 'go\n"'}
states:
  'a"b\': 'first'
)");
  // Rendering fires the event, which moves this key to `{{c}}`. The mock has a response for the
  // first state only, so the fallback answers, and neither the id nor the state name is run as a
  // tag.
  const std::string rendered = unwrap(templates::render_template_with_id(template_of(mock), {}));
  EXPECT_EQ(unwrap(json::parse(rendered)),
            R"({"status": 501, "body": {"error": "mock `x{{ y }}\"\\` has no response for this state",
                "state": "{{c}}"}})"_json);
  // The backslash and `n` in the key are two characters, not a line break, and have to reach the
  // machine that way.
  EXPECT_EQ(core::global_machines()->state_at(R"(lowering "m"\)", R"(k\n"1")", 0), "{{c}}");

  // With no state to choose from, every state has the fallback.
  const MockConfig none = lowered(R"({id: e, when: {machine: 'lowering "m"\', key: other}, states: {}})");
  // No event was fired for the key `other`, so it is still in the first declared state, whatever
  // happened to the other key.
  EXPECT_EQ(unwrap(json::parse(unwrap(templates::render_template_with_id(template_of(none), {})))),
            R"({"status": 501, "body": {"error": "mock `e` has no response for this state", "state": "a\"b\\"}})"_json);
}

}  // namespace
}  // namespace tarnwhisk::config
