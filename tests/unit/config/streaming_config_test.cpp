// Reading and writing the `ws` and `sse` sections.

#include "config/streaming_config.h"

#include <string>
#include <string_view>

#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

using testing::Sections;

// Goes through the YAML text reader, where a plain scalar such as 13 can fill a text field. The
// JSON reader below refuses that, so the same section may need different spellings in the two
// helpers.
Sections yaml(std::string_view text) { return unwrap(record::read_yaml<Sections>(text)); }
Sections json_text(std::string_view text) { return unwrap(record::read_json<Sections>(text)); }

// Parses first and reads the action from the resulting value, not from text. Errors on this route
// therefore carry no line and column, which the failure tests below rely on.
WsActionConfig action(std::string_view json) {
  return unwrap(record::read_value<WsActionConfig>(unwrap(json::parse(json))));
}

TEST(WsConfig, ReadsSectionsInEveryForm) {
  // The last text has only an unknown key: it is ignored, and the missing section reads like a
  // null one.
  for (const auto* absent : {"ws:\n", "ws: ~\n", "ws: null\n", "ws: NULL\n", "x: 1\n"}) {
    EXPECT_EQ(yaml(absent).ws, std::nullopt) << absent;
  }
  // An empty map is a present section with defaults, distinct from the `nullopt` above.
  EXPECT_EQ(yaml("ws: {}\n").ws, WsConfig{});
  EXPECT_EQ(json_text(R"({"ws": []})").ws, WsConfig{});
  // An array fills the fields by position: null leaves the first unset and true lands in the
  // second, `echo`.
  EXPECT_EQ(json_text(R"({"ws": [null, true]})").ws, WsConfig{.echo = true});
  // The plain 13 becomes the text "13", and `onConnect` is an unknown key, so its list is dropped.
  // `on_connect` with nothing after the colon gives an empty list, although an explicit `~` there
  // is an error (see the failure table).
  EXPECT_EQ(yaml("ws:\n  echo: TRUE\n  subprotocol: 13\n  onConnect: [x]\n  on_connect:\n").ws,
            (WsConfig{.subprotocol = "13", .echo = true}));
  EXPECT_EQ(yaml("base: &b {echo: false}\nws: *b\n").ws, WsConfig{.echo = false});
  // A tag chooses nothing: under any tag but the null tag, the empty value is the empty section.
  for (const auto* tag : {"!!map", "!!str", "!foo"}) {
    EXPECT_EQ(yaml(fmt::format("ws: {}\n", tag)).ws, WsConfig{}) << tag;
    EXPECT_EQ(yaml(fmt::format("sse: {}\n", tag)).sse, SseConfig{}) << tag;
  }
  EXPECT_EQ(yaml("ws: !!null ~\nsse: !!null NULL\n"), Sections{});
  // A null inside a section clears only that field; the section itself stays present.
  EXPECT_EQ(yaml("ws: {subprotocol: !!null null}\nsse: {retry: !!null ~}\n"),
            (Sections{.sse = SseConfig{}, .ws = WsConfig{}}));

  // Covers the spellings of an action. A one-key map may name a word by its position, so `{0: ~}`
  // is echo and `{1: }` is forward. A repeated key inside a `send` payload keeps its last value,
  // 2. With `send_template: 5` the template form does not fit, since 5 is no string, and the
  // reader goes on to `delay`.
  const WsConfig full = *yaml(R"(
ws:
  upstream: wss://up
  on_connect: [echo, {forward: ~}, {0: ~}, {1: }, {send: null}, {send: {a: 1, a: 2}}, {send_template: '{{x}}', delay: 1s},
               {send_template: 5, delay: 1s}, {close: [4000, bye]}, {close: {}}, {close: []}]
  on_message:
  - match: {json_path: $.a, equals: 1, any: ~}
    actions: [{delay: 10ms, send: x}]
)")
                             .ws;
  // Same order as the YAML list above, entry for entry; a new action has to be added to both at
  // the same place. The two equal closes at the end come from `{}` and `[]`.
  const std::vector<WsActionConfig> on_connect{
      {WsActionWord{WsActionWord::Word::Echo}},
      {WsActionWord{WsActionWord::Word::Forward}},
      {WsActionWord{WsActionWord::Word::Echo}},
      {WsActionWord{WsActionWord::Word::Forward}},
      {WsSendAction{json::Value()}},
      {WsSendAction{R"({"a": 2})"_json}},
      {WsSendTemplateAction{"{{x}}"}},
      {WsDelayAction{"1s"}},
      {WsCloseAction{{4000, "bye"}}},
      {WsCloseAction{}},
      {WsCloseAction{}},
  };
  EXPECT_EQ(full.on_connect, on_connect);
  ASSERT_EQ(full.on_message.size(), 1U);
  // `any: ~` leaves the field unset, so it does not appear in the expected value.
  EXPECT_EQ(full.on_message[0].match, (WsMatchConfig{.json_path = "$.a", .equals = json::Value(1)}));
  EXPECT_EQ(full.on_message[0].actions, std::vector<WsActionConfig>{{WsSendAction{json::Value("x")}}});
}

TEST(WsConfig, ReadingFailures) {
  constexpr std::string_view kAction = "data did not match any variant of untagged enum WsActionConfig";
  struct Case {
    std::string_view yaml;
    std::string error;
  };
  // A YAML error names the path, then the place. Where the item is a struct the path includes its
  // index, as in `ws.on_message[1]`. An action that fits no form is reported at the list instead,
  // without an index: `- Echo` gives `ws.on_connect` and the place where the list starts. A
  // missing or duplicate field points to the start of its map, and a first value of `~` still
  // counts as a use of the key.
  const Case yaml_cases[] = {
      {"ws: []\n", "ws: invalid type: sequence, expected struct WsConfig at line 1 column 5"},
      {"ws: 'null'\n", "ws: invalid type: string \"null\", expected struct WsConfig at line 1 column 5"},
      {"ws: 5\n", "ws: invalid type: integer `5`, expected struct WsConfig at line 1 column 5"},
      {"ws: {echo: 'true'}\n", "ws.echo: invalid type: string \"true\", expected a boolean at line 1 column 12"},
      {"ws: {echo: yes}\n", "ws.echo: invalid type: string \"yes\", expected a boolean at line 1 column 12"},
      {"ws: {echo: 1}\n", "ws.echo: invalid type: integer `1`, expected a boolean at line 1 column 12"},
      {"ws: {on_connect: ~}\n", "ws.on_connect: invalid type: unit value, expected a sequence at line 1 column 18"},
      {"ws:\n  echo: ~\n  echo: true\n", "ws: duplicate field `echo` at line 2 column 3"},
      {"ws:\n  on_connect:\n  - Echo\n", fmt::format("ws.on_connect: {} at line 3 column 3", kAction)},
      {"ws: {on_message: [[]]}\n",
       "ws.on_message[0]: invalid type: sequence, expected struct WsRuleConfig at line 1 column 19"},
      {"ws:\n  on_message:\n  - {match: {}, actions: []}\n  - {match: {}}\n",
       "ws.on_message[1]: missing field `actions` at line 4 column 5"},
      {"ws: {on_message: [{match: ~, actions: []}]}\n",
       "ws.on_message[0].match: invalid type: unit value, expected struct WsMatchConfig at line 1 column 27"},
      {"ws: !!null\n", "ws: invalid value: string \"\", expected null at line 1 column 5"},
      {"sse: !!null off\n", "sse: invalid value: string \"off\", expected null at line 1 column 6"},
      {"ws: {subprotocol: !!null }\n", "ws.subprotocol: invalid value: string \"\", expected null at line 1 column 19"},
      {"ws: {on_message: [{match: {exact: !!null }, actions: []}]}\n",
       "ws.on_message[0].match.exact: invalid value: string \"\", expected null at line 1 column 35"},
      {"sse:\n  repeat: !!null\n", "sse.repeat: invalid value: string \"\", expected null at line 2 column 11"},
      {"ws:\n  on_connect:\n  - {2: ~}\n", fmt::format("ws.on_connect: {} at line 3 column 3", kAction)},
      {"ws: {on_connect: [!local echo]}\n",
       "ws.on_connect[0]: untagged and internally tagged enums do not support enum input at line 1 column 19"},
  };
  for (const Case& c : yaml_cases) EXPECT_EQ(error_of(record::read_yaml<Sections>(c.yaml)), c.error) << c.yaml;

  // JSON errors have no path, only a position. For 13 in `subprotocol` it is the last digit,
  // column 25. A section array holds at most five elements, so the sixth, at column 35, counts as
  // trailing characters. The `yaml` member holds JSON text in this table.
  const Case json_cases[] = {
      {R"({"ws": {"subprotocol": 13}})", "invalid type: integer `13`, expected a string at line 1 column 25"},
      {R"({"ws": {"on_connect": null}})", "invalid type: null, expected a sequence at line 1 column 26"},
      {R"({"ws": [null, null, null, [], [], 1]})", "trailing characters at line 1 column 35"},
      {R"({"ws": {"on_message": [[]]}})",
       "invalid length 0, expected struct WsRuleConfig with 2 elements at line 1 column 25"},
      {R"({"ws": {"on_message": [[{}]]}})",
       "invalid length 1, expected struct WsRuleConfig with 2 elements at line 1 column 27"},
  };
  for (const Case& c : json_cases) EXPECT_EQ(error_of(record::read_json<Sections>(c.yaml)), c.error) << c.yaml;

  // Words are case-sensitive and, as a map key, take only null and must stand alone. Unlike in a
  // plain text field, a number is not turned into text here, so `delay` needs a string. A close
  // array may hold at most two elements.
  for (const auto* bad :
       {R"("Echo")", R"("")", R"({"echo": {}})", R"({"echo": true})", R"({"echo": null, "forward": null})",
        R"({"delay": 500})", R"({"close": null})", R"({"close": [1, "a", 2]})", R"({"close": {"code": 70000}})",
        R"({"close": {"code": "1000"}})", R"({})", R"([])"}) {
    EXPECT_EQ(error_of(record::read_value<WsActionConfig>(unwrap(json::parse(bad)))), kAction) << bad;
  }
  // A repeated key of the action itself is an error, unlike one inside the payload of `send`. It
  // is read from text so that both keys reach the reader; the column is that of the closing brace.
  EXPECT_EQ(error_of(record::read_json<WsActionConfig>(R"({"send": 1, "send": 2})")),
            fmt::format("{} at line 1 column 22", kAction));
  // The same six elements as in the JSON table, but a parsed value has no trailing text, so the
  // message gives the length instead.
  EXPECT_EQ(error_of(record::read_value<WsConfig>(R"([null, null, null, [], [], 1])"_json)),
            "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(error_of(record::read_value<WsMatchConfig>(R"([null, null, null, null, null, null, null, null])"_json)),
            "invalid length 8, expected fewer elements in array");
}

// Forms are tried in a fixed order and keys that the fitting form does not know are ignored. That
// makes the order part of the format: moving `delay` before `send` would change what the first
// input means.
TEST(WsConfig, TheFirstFittingActionFormWins) {
  EXPECT_EQ(action(R"({"delay": "1s", "send": 1})"), WsActionConfig{WsSendAction{json::Value(1)}});
  EXPECT_EQ(action(R"({"send_template": 5, "delay": "1s"})"), WsActionConfig{WsDelayAction{"1s"}});
  // The word form needs `echo` as the only key, so the extra `send` rules it out and the send form
  // fits.
  EXPECT_EQ(action(R"({"echo": null, "send": "x"})"), WsActionConfig{WsSendAction{json::Value("x")}});
  // A short array leaves the reason unset. The code 999 is accepted as it stands, while 70000
  // above is refused.
  EXPECT_EQ(action(R"({"close": [999]})"), (WsActionConfig{WsCloseAction{{999, std::nullopt}}}));
}

TEST(SseConfig, ReadsSections) {
  const SseConfig sse = *yaml(R"(
sse:
  retry: +1000
  keep_alive: 15
  repeat: yes
  close_after: false
  events:
  - ''
  - '42'
  - {event: tick, id: '7', retry: 5, delay: 1s, data: {b: 1, a: 2, b: 3}, data_template: t}
  - [ping, x1]
)")
                             .sse;
  // The sign in `+1000` is accepted for a YAML integer.
  EXPECT_EQ(sse.retry, 1000U);
  EXPECT_EQ(sse.keep_alive, "15");
  // `yes` is no boolean to this reader, so it falls through to the text form of `repeat`.
  EXPECT_EQ(sse.repeat, SseRepeatConfig{std::string("yes")});
  EXPECT_EQ(sse.close_after, false);
  // A string event stays a string even when it looks like a number or is empty. The map and the
  // array both give the full form; the array fills `event` and `id` by position, and for the
  // repeated key `b` the last value, 3, is kept.
  const std::vector<SseEventConfig> events{
      {std::string()},
      {std::string("42")},
      {Listed<SseEventFull>{{.event = "tick",
                             .id = "7",
                             .retry = 5,
                             .delay = "1s",
                             .data = R"({"b": 3, "a": 2})"_json,
                             .data_template = "t"}}},
      {Listed<SseEventFull>{{.event = "ping", .id = "x1"}}},
  };
  EXPECT_EQ(sse.events, events);

  const auto repeat = [](std::string_view value) {
    return unwrap(record::read_json<Sections>(fmt::format(R"({{"sse": {{"repeat": {}}}}})", value))).sse->repeat;
  };
  // The largest count that fits 32 bits; one more fails in the table of the next test.
  EXPECT_EQ(repeat("4294967295"), SseRepeatConfig{4294967295U});
  EXPECT_EQ(repeat(R"("3")"), SseRepeatConfig{std::string("3")});
  EXPECT_EQ(repeat("true"), SseRepeatConfig{true});
  EXPECT_EQ(repeat("null"), std::nullopt);
  // A float is not taken as a count, even when it is a whole number.
  EXPECT_EQ(error_of(record::read_value<SseRepeatConfig>(json::Value(3.0))),
            "data did not match any variant of untagged enum SseRepeatConfig");
}

TEST(SseConfig, ReadingFailures) {
  constexpr std::string_view kEvent = "data did not match any variant of untagged enum SseEventConfig";
  constexpr std::string_view kRepeat = "data did not match any variant of untagged enum SseRepeatConfig";
  struct Case {
    std::string_view text;
    std::string error;
  };
  const Case yaml_cases[] = {
      {"sse: {retry: -1}\n", "sse.retry: invalid type: integer `-1`, expected u32 at line 1 column 14"},
      {"sse: {events: ~}\n", "sse.events: invalid type: unit value, expected a sequence at line 1 column 15"},
      {"sse: ''\n", "sse: invalid type: string \"\", expected struct SseConfig at line 1 column 6"},
      {"sse:\n  events:\n  - a\n  - {id: 7}\n", fmt::format("sse.events: {} at line 3 column 3", kEvent)},
      {"sse: {events: [42]}\n", fmt::format("sse.events: {} at line 1 column 15", kEvent)},
      {"sse: {events: [true]}\n", fmt::format("sse.events: {} at line 1 column 15", kEvent)},
      {"sse:\n  events:\n  -\n", fmt::format("sse.events: {} at line 3 column 3", kEvent)},
      {"sse: {repeat: -1}\n", fmt::format("sse: {} at line 1 column 6", kRepeat)},
      {"sse: {repeat: 2.5}\n", fmt::format("sse: {} at line 1 column 6", kRepeat)},
  };
  for (const Case& c : yaml_cases) EXPECT_EQ(error_of(record::read_yaml<Sections>(c.text)), c.error) << c.text;
  // For an untagged form the column is one past the value: the digits of 4294967296 fill columns
  // 20 to 29 and the error says 30. A plain field gives the last character, as `retry` does with
  // column 20.
  const Case json_cases[] = {
      {R"({"sse": {"retry": -1}})", "invalid value: integer `-1`, expected u32 at line 1 column 20"},
      {R"({"sse": {"keep_alive": 15}})", "invalid type: integer `15`, expected a string at line 1 column 25"},
      {R"({"sse": {"events": [{"id": "a", "id": "b"}]}})", fmt::format("{} at line 1 column 43", kEvent)},
      {R"({"sse": {"events": [[1, 2, 3, 4, 5, 6, 7]]}})", fmt::format("{} at line 1 column 42", kEvent)},
      {R"({"sse": {"repeat": 4294967296}})", fmt::format("{} at line 1 column 30", kRepeat)},
  };
  for (const Case& c : json_cases) EXPECT_EQ(error_of(record::read_json<Sections>(c.text)), c.error) << c.text;
}

// The quoted '42', '3' and '500' are the risky values. Written back to YAML without quotes, the
// event and the delay would no longer fit their forms, and `repeat` would return as a number.
TEST(StreamingConfig, WritesWhatReadsBack) {
  const std::string_view text = R"(
sse:
  retry: 5
  repeat: '3'
  close_after: true
  events:
  - '42'
  - {data: {b: 1, a: 2}, id: x}
  - {}
ws:
  echo: false
  upstream: ws://up
  on_connect: [forward, {send: null}, {close: {}}, {close: {reason: r}}]
  on_message:
  - {match: {equals: 1, json_path: $.a, any: false}, actions: []}
  - {match: {}, actions: [{delay: '500'}]}
)";
  const Sections sections = yaml(text);
  // Unset fields are left out, but `"send": null` and the two `false` values were given and have
  // to be written.
  EXPECT_EQ(record::to_value(sections), R"({
    "sse": {"retry": 5, "repeat": "3", "close_after": true,
            "events": ["42", {"id": "x", "data": {"b": 1, "a": 2}}, {}]},
    "ws": {"echo": false, "upstream": "ws://up",
           "on_connect": ["forward", {"send": null}, {"close": {}}, {"close": {"reason": "r"}}],
           "on_message": [{"match": {"json_path": "$.a", "equals": 1, "any": false}, "actions": []},
                          {"match": {}, "actions": [{"delay": "500"}]}]}})"_json);
  // Compares the records, not the text, so the writer is free in its layout but may not lose or
  // retype a value.
  EXPECT_EQ(yaml(record::to_yaml(sections)), sections);
  EXPECT_EQ(json_text(record::to_pretty_json(sections)), sections);
  EXPECT_EQ(unwrap(record::read_value<Sections>(record::to_value(sections))), sections);
  EXPECT_EQ(record::to_value(WsConfig{}), json::Value(json::Object{}));
  // A field set to false is still a set field and is written.
  EXPECT_EQ(record::to_value(SseConfig{.repeat = SseRepeatConfig{false}}), R"({"repeat": false})"_json);
}

}  // namespace
}  // namespace tarnwhisk::config
