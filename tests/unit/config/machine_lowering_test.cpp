// Machine bindings lowered into one response template.

#include "config/machine_lowering.h"

#include <string>
#include <string_view>

#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

MockConfig lowered(std::string_view yaml) {
  MockConfig mock = unwrap(record::read_yaml<MockConfig>(yaml));
  unwrap(lower_machine_bindings(mock));
  return mock;
}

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
  EXPECT_EQ(
      template_of(mock),
      "{%- set _fired = machine_fire(machine=\"door\", key=\"order \\\"1\\\"\", event=\"open\") -%}\n"
      "{%- set _at = machine_state(machine=\"door\", key=params.id) -%}\n"
      "{%- if _at == \"closed\" -%}\n"
      "{\"status\": 200, \"headers\": {}, \"body\": {\"ok\": true}}\n"
      "{%- elif _at == \"open\" -%}\n"
      "{\"status\": 404, \"headers\": {\"a\":\"1\",\"b\":\"2\"}, \"body\": \"ok\"}\n"
      "{%- else -%}\n"
      "{\"status\": 501, \"body\": {\"error\": \"mock `door` has no response for this state\", \"state\": \"{{ _at "
      "}}\"}}\n"
      "{%- endif -%}");
  EXPECT_FALSE(mock.when || mock.fire || mock.states);
}

TEST(MachineLowering, ResponsesWithoutStatesAndFailures) {
  EXPECT_EQ(template_of(lowered("{id: a, fire: {machine: m, event: e}}")),
            "{%- set _fired = machine_fire(machine=\"m\", key=\"\", event=\"e\") -%}\n{\"status\": 200, \"body\": {}}");
  EXPECT_EQ(template_of(lowered("{id: a, when: {machine: m}, response: {json: [1], body: x}}")),
            "{\"status\": 200, \"headers\": {}, \"body\": [1]}");
  EXPECT_EQ(key_expression(std::string(" {{captures.id}} ")), "captures.id");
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

}  // namespace
}  // namespace tarnwhisk::config
