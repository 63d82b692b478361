// Every key of every section survives YAML to JSON to YAML, and reads the same from the three sources. (A plain-text
// response is written as its `body`, which reads back as the structured form and resolves alike.)

#include <string_view>

#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Holds one YAML document covering the sections and sends it through the readers and writers of
// both formats, expecting equal records each time. The text is only read, never compiled into
// scripts, so it can set keys together that compiling refuses, such as `upstream` beside `events`.
// Quoted scalars such as '012' and '1.50' show whether a writer keeps text from turning into
// numbers. State `on` is spelled `{body: plain}` because bare text would come back structured and
// compare unequal.
constexpr std::string_view kEveryKey = R"(
response:
  status: 201
  headers: {X-A: '1', x-a: 'true'}
  body: text
  template: '{{ t }}'
  file: body.bin
  template_file: page.tpl
  json: {b: [1, 2.5, null, 'x'], a: {}}
states:
  on: {body: plain}
  off: {'404': gone}
  mid: {status: 204}
patch:
  operations:
  - {op: add, path: /a, value: {k: 1}}
  - {op: move, path: /b, from: /a}
  jsonpath: {$.a: ~, $.b: [1]}
  regex: [{pattern: 'a+', replacement: b}]
  headers: {add: {X-B: '012'}, remove: [c]}
request:
  delay: 1s
  timeout: 2s
  forward_to: http://up
  rewrite_path: /v2/{{ path }}
  headers: {add: {H: v}, remove: [h]}
  query: {add: {q: '1.50'}, remove: [r]}
  body:
    jsonpath: {$.x: yes}
    regex: [{pattern: x, replacement: y}]
    operations: [{op: remove, path: /z}]
sse:
  retry: 3000
  keep_alive: 15s
  repeat: forever
  close_after: false
  upstream: https://up
  events: ['42', {event: e, id: '1', retry: 5, delay: 10ms, data: {a: 1}, data_template: '{{ d }}'}]
ws:
  subprotocol: chat
  echo: true
  upstream: wss://up
  on_connect: [echo, forward, {send: null}, {send_template: t}, {send_binary: aGk=}, {delay: 5ms}, {close: {code: 4000, reason: r}}]
  on_message:
  - match: {exact: e, regex: r, json_path: $.a, equals: [1], binary_base64: '', binary_prefix_base64: aA==, any: false}
    actions: [{send: {a: 'b'}}]
)";

TEST(Sections, EveryKeySurvivesEveryFormat) {
  const testing::Sections read = unwrap(record::read_yaml<testing::Sections>(kEveryKey));
  // The JSON text made here feeds the later checks, so a field lost in writing shows up in the
  // first comparison.
  const std::string json = record::to_pretty_json(read);
  const testing::Sections from_json = unwrap(record::read_json<testing::Sections>(json));
  EXPECT_EQ(from_json, read) << json;
  // Comparing the written text also catches differences in order or quoting.
  EXPECT_EQ(record::to_yaml(from_json), record::to_yaml(read));
  EXPECT_EQ(unwrap(record::read_yaml<testing::Sections>(record::to_yaml(from_json))), read);
  EXPECT_EQ(unwrap(record::read_value<testing::Sections>(unwrap(json::parse(json)))), read);
  EXPECT_EQ(record::to_value(read), unwrap(json::parse(json)));
}

}  // namespace
}  // namespace tarnwhisk::config
