// Compiling the `ws` and `sse` sections into scripts.

#include "config/streaming_compile.h"

#include <string>
#include <string_view>

#include "support/hash.h"
#include "tests/unit/config/sections.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// Checks how `ws` and `sse` sections turn into scripts that are ready to run. compile_ws and
// compile_sse read a section from JSON and pass it to into_script along with this hash function,
// so the tests can work out the expected template hashes themselves. The success tests look at
// each compiled action, rule and event; the failure tests compare exact messages. Several failure
// cases hold two faults at once, which pins the order in which the checks run.
std::uint64_t test_hash(std::string_view text) { return support::fnv1a64(text); }

// Reading errors end in unwrap and only compile errors are returned, so each failing section must
// still read as a valid WsConfig.
Result<types::WsScript> compile_ws(std::string_view json) {
  return into_script(unwrap(record::read_json<WsConfig>(json)), test_hash);
}
Result<types::SseScript> compile_sse(std::string_view json) {
  return into_script(unwrap(record::read_json<SseConfig>(json)), test_hash);
}

struct Case {
  std::string_view section;
  std::string_view error;
};

TEST(WsScript, CompilesRulesAndActions) {
  const types::WsScript empty = unwrap(compile_ws("{}"));
  EXPECT_TRUE(empty.on_connect.empty() && empty.on_message.empty() && !empty.subprotocol && !empty.upstream);
  EXPECT_FALSE(empty.echo);

  // The `forward` action is allowed only because `upstream` is set. Null is sent as the text
  // `null`, an object as compact JSON and a string as it stands. Whitespace around the base64 text
  // is dropped before decoding, giving `hi`. A close can be written as an object or as a code and
  // reason in an array.
  const types::WsScript script = unwrap(compile_ws(R"({
    "upstream": "wss://up:8443/path", "echo": true,
    "on_connect": ["forward", {"send": null}, {"send": {"a": [1]}}, {"send": "x"}, {"send_template": "{{a}}"},
                   {"send_binary": " aGk=\n"}, {"delay": "1500ms"}, {"close": {}}, {"close": [4999, "bye"]}],
    "on_message": [
      {"match": {"json_path": "$.a", "equals": null}, "actions": ["echo"]},
      {"match": {"binary_prefix_base64": ""}, "actions": ["echo"]},
      {"match": {"regex": "a+"}, "actions": ["echo"]},
      {"match": {"any": false}, "actions": ["echo"]},
      {"match": {"any": true, "equals": null}, "actions": ["echo"]}]})"));
  const auto& actions = script.on_connect;
  ASSERT_EQ(actions.size(), 9U);
  EXPECT_TRUE(std::holds_alternative<types::WsAction::Forward>(actions[0].action));
  EXPECT_EQ(std::get<types::WsAction::Send>(actions[1].action).text, "null");
  EXPECT_EQ(std::get<types::WsAction::Send>(actions[2].action).text, R"({"a":[1]})");
  EXPECT_EQ(std::get<types::WsAction::Send>(actions[3].action).text, "x");
  EXPECT_EQ(std::get<types::WsAction::SendTemplate>(actions[4].action).hash, test_hash("{{a}}"));
  EXPECT_EQ(std::get<types::WsAction::SendBinary>(actions[5].action).bytes, "hi");
  EXPECT_EQ(std::get<types::WsAction::Delay>(actions[6].action).duration, std::chrono::milliseconds(1500));
  EXPECT_FALSE(std::get<types::WsAction::Close>(actions[7].action).code);
  EXPECT_EQ(std::get<types::WsAction::Close>(actions[8].action).code, 4999);

  const auto& rules = script.on_message;
  ASSERT_EQ(rules.size(), 5U);
  const auto& path = std::get<types::WsMessageMatch::JsonPath>(rules[0].match.match);
  EXPECT_EQ(path.path, "$.a");
  // A null `equals` counts as not given, so the rule has no expected value. For the same reason
  // the last rule can have it without a `json_path`.
  EXPECT_FALSE(path.expected);
  // An empty prefix is accepted and still makes a prefix match.
  EXPECT_EQ(std::get<types::WsMessageMatch::Binary>(rules[1].match.match).prefix, true);
  // The pattern may match anywhere in the text, so the leading `x` does no harm.
  EXPECT_TRUE(std::get<types::WsMessageMatch::Regex>(rules[2].match.match).regex.is_match("xaa"));
  // `any: false` is a matcher of its own that never matches, not an unset field.
  EXPECT_TRUE(std::holds_alternative<types::WsMessageMatch::Never>(rules[3].match.match));
  EXPECT_TRUE(std::holds_alternative<types::WsMessageMatch::Any>(rules[4].match.match));
}

TEST(WsScript, Failures) {
  // A key counts as soon as it is set, so `any: false` beside `exact` makes two, while `equals`
  // alone makes none.
  constexpr std::string_view kCount =
      "ws message match needs exactly one of `exact`, `regex`, `json_path`, `binary_base64`, `binary_prefix_base64`, "
      "`any`";
  // The URL scheme is matched with case and leading space intact. Base64 must be padded and free
  // of inner spaces (symbol 32 is the space). In `AR==` the R is 17, or 010001: its first two bits
  // complete the byte and the other four must be zero, but are 0001. Close codes 999 and 5000 lie
  // just outside the range, while 1005 and 1015 lie inside it and fail a separate check. A bad
  // regex is reported before the empty action list of the same rule.
  const Case cases[] = {
      {R"({"upstream": "WS://up"})", "ws.upstream must be a ws:// or wss:// URL, got 'WS://up'"},
      {R"({"upstream": " ws://up"})", "ws.upstream must be a ws:// or wss:// URL, got ' ws://up'"},
      {R"({"on_message": [{"match": {}, "actions": ["echo"]}]})", kCount},
      {R"({"on_message": [{"match": {"exact": "a", "regex": "b"}, "actions": ["echo"]}]})", kCount},
      {R"({"on_message": [{"match": {"equals": 1}, "actions": ["echo"]}]})", kCount},
      {R"({"on_message": [{"match": {"exact": "a", "any": false}, "actions": ["echo"]}]})", kCount},
      {R"({"on_message": [{"match": {"exact": "a", "equals": 1}, "actions": ["echo"]}]})",
       "ws message match `equals` requires `json_path`"},
      {R"({"on_message": [{"match": {"regex": "("}, "actions": []}]})",
       "Invalid ws message regex '(': missing closing )"},
      {R"({"on_message": [{"match": {"binary_base64": "aGk"}, "actions": ["echo"]}]})",
       "Invalid ws binary_base64 base64: Invalid padding"},
      {R"({"on_message": [{"match": {"binary_prefix_base64": "a Gk="}, "actions": ["echo"]}]})",
       "Invalid ws binary_prefix_base64 base64: Invalid symbol 32, offset 1."},
      {R"({"on_message": [{"match": {"exact": "a"}, "actions": []}]})", "ws on_message rule needs at least one action"},
      {R"({"on_connect": ["forward"]})", "ws `forward` action requires `upstream` to be set"},
      {R"({"on_message": [{"match": {"any": true}, "actions": ["forward"]}]})",
       "ws `forward` action requires `upstream` to be set"},
      {R"({"on_connect": [{"send_binary": "*"}]})", "Invalid ws send_binary base64: Invalid symbol 42, offset 0."},
      {R"({"on_connect": [{"delay": "5"}]})",
       "Invalid ws delay: Invalid duration format: 5. Expected format: '100ms', '1s', '500us'"},
      {R"({"on_connect": [{"close": {"code": 999}}]})", "Invalid ws close code 999: expected 1000..=4999"},
      {R"({"on_connect": [{"close": [5000]}]})", "Invalid ws close code 5000: expected 1000..=4999"},
      {R"({"on_connect": [{"send_binary": "AR=="}]})",
       "Invalid ws send_binary base64: Invalid last symbol 0x52 ('R'), offset 1, decoded bits 010001."},
      // Codes that stand for a missing Close in an endpoint's reports never go on the wire.
      {R"({"on_connect": [{"close": [1005]}]})", "Invalid WebSocket close code: 1005"},
      {R"({"on_message": [{"match": {"any": true}, "actions": [{"close": {"code": 1015}}]}]})",
       "Invalid WebSocket close code: 1015"},
      // The first fault is the one reported: on-connect actions come before rules.
      {R"({"on_connect": [{"delay": "x"}], "on_message": [{"match": {}, "actions": []}]})",
       "Invalid ws delay: Invalid duration format: x. Expected format: '100ms', '1s', '500us'"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(compile_ws(c.section)), c.error) << c.section;
}

TEST(SseScript, CompilesScriptsAndRelays) {
  // An empty event list and a null `repeat` count as unset, so the second section is still a plain
  // relay. Both show the defaults: one run, closing afterwards, no keep-alive.
  for (const auto* relay :
       {R"({"upstream": "https://up"})", R"({"upstream": "http://up", "events": [], "repeat": null})"}) {
    const types::SseScript script = unwrap(compile_sse(relay));
    EXPECT_TRUE(script.upstream && script.events.empty() && script.close_after && !script.keep_alive) << relay;
    EXPECT_EQ(std::get<types::SseRepeat::Times>(script.repeat.repeat).count, 1U);
  }

  // Zero is raised to the smallest usable value: a keep-alive of 0s becomes 1 ms and a repeat of 0
  // becomes one run. An event with only `retry` is valid and gets empty text, and null `data` is
  // the same as none.
  const types::SseScript script = unwrap(compile_sse(R"({
    "retry": 3000, "keep_alive": "0s", "repeat": 0, "close_after": false,
    "events": ["", {"retry": 5}, {"retry": 5, "data": null}, {"data": 5, "event": "e", "id": "1", "delay": "2s"},
               {"data": {"b": 1, "a": "x"}}, {"data": "plain"}, {"data_template": "{{n}}"}]})"));
  EXPECT_EQ(script.retry_ms, 3000U);
  EXPECT_EQ(script.keep_alive, std::chrono::milliseconds(1));
  EXPECT_EQ(std::get<types::SseRepeat::Times>(script.repeat.repeat).count, 1U);
  EXPECT_FALSE(script.close_after);
  ASSERT_EQ(script.events.size(), 7U);
  // Must not be called with index 6, which holds a template: std::get would throw.
  const auto text = [&](std::size_t i) { return std::get<types::SseData::Text>(script.events[i].data.data).text; };
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(text(1), "");
  EXPECT_EQ(script.events[1].retry_ms, 5U);
  EXPECT_EQ(text(2), "");
  EXPECT_EQ(text(3), "5");
  EXPECT_EQ(script.events[3].event, "e");
  EXPECT_EQ(script.events[3].delay, std::chrono::seconds(2));
  EXPECT_EQ(text(4), R"({"b":1,"a":"x"})");
  EXPECT_EQ(text(5), "plain");
  const auto& templated = std::get<types::SseData::Template>(script.events[6].data.data);
  EXPECT_EQ(templated.hash, test_hash("{{n}}"));

  // The value is pasted in as raw JSON, so a string has to bring its own quotes.
  const auto repeat = [](std::string_view value) {
    return unwrap(compile_sse(fmt::format(R"({{"events": ["a"], "repeat": {}}})", value))).repeat.repeat;
  };
  // Booleans are accepted too: true repeats forever and false means one run. The word `forever` is
  // matched without regard to case.
  EXPECT_TRUE(std::holds_alternative<types::SseRepeat::Forever>(repeat("true")));
  EXPECT_TRUE(std::holds_alternative<types::SseRepeat::Forever>(repeat(R"("FoReVeR")")));
  EXPECT_EQ(std::get<types::SseRepeat::Times>(repeat("false")).count, 1U);
  EXPECT_EQ(std::get<types::SseRepeat::Times>(repeat("7")).count, 7U);
  // This is the largest whole number of seconds whose count in nanoseconds fits a signed 64-bit
  // integer, at most 9223372036854775807.
  EXPECT_EQ(unwrap(compile_sse(R"({"events": ["a"], "keep_alive": "9223372036s"})")).keep_alive,
            std::chrono::seconds(9223372036));
}

TEST(SseScript, Failures) {
  // Being set is what matters here, not the value: `retry` of 0 or `close_after` of false already
  // conflicts with a relay.
  constexpr std::string_view kRelay =
      "sse.upstream relays the real stream and cannot combine with events/retry/keep_alive/repeat/close_after";
  // An SSE stream is made of lines, so a break inside `id` or `event` would start a new field:
  // `a\nid: forged` would send two ids.
  constexpr std::string_view kLineBreak = "sse event `event` and `id` cannot contain line breaks or NUL";
  // Durations need a unit, so `15` is refused. A `repeat` string is not trimmed, and digits in
  // quotes are not a number. Within an event the delay is checked before the need for data:
  // `{"delay": "x"}` reports the delay. Events are compiled in order, so `{}` in second place is
  // reported ahead of the bad delay in third. The array event reads without error but leaves its
  // data unset.
  const Case cases[] = {
      {R"({"upstream": "HTTPS://up"})", "sse.upstream must be an http:// or https:// URL, got 'HTTPS://up'"},
      {R"({"upstream": "ws://up"})", "sse.upstream must be an http:// or https:// URL, got 'ws://up'"},
      {R"({"upstream": "http://up", "close_after": false})", kRelay},
      {R"({"upstream": "http://up", "retry": 0})", kRelay},
      {R"({"upstream": "http://up", "events": ["a"]})", kRelay},
      {"{}", "sse: requires at least one event (or an `upstream` URL)"},
      {R"({"events": ["a"], "keep_alive": "15"})",
       "Invalid sse.keep_alive: Invalid duration format: 15. Expected format: '100ms', '1s', '500us'"},
      {R"({"events": ["a"], "repeat": " forever"})",
       R"(Invalid sse.repeat ' forever': expected an integer or "forever")"},
      {R"({"events": ["a"], "repeat": "3"})", R"(Invalid sse.repeat '3': expected an integer or "forever")"},
      {R"({"events": [{"retry": 1, "delay": "1"}]})",
       "Invalid sse event delay: Invalid duration format: 1. Expected format: '100ms', '1s', '500us'"},
      {R"({"events": [{"data": 1, "data_template": "t", "delay": "1s"}]})",
       "sse event cannot set both `data` and `data_template`"},
      {R"({"events": [{"event": "e", "id": "i"}]})", "sse event needs `data`, `data_template`, or `retry`"},
      {R"({"events": [["ping", "x1"]]})", "sse event needs `data`, `data_template`, or `retry`"},
      {R"({"events": [{"delay": "x"}]})",
       "Invalid sse event delay: Invalid duration format: x. Expected format: '100ms', '1s', '500us'"},
      {R"({"events": ["a", {}, {"delay": "x"}]})", "sse event needs `data`, `data_template`, or `retry`"},
      {R"({"events": [{"data": 1, "event": "a\nb"}]})", kLineBreak},
      {R"({"events": [{"data": 1, "event": "a\rb"}]})", kLineBreak},
      {R"({"events": [{"data": 1, "id": "a\nid: forged"}]})", kLineBreak},
      {R"({"events": [{"data": 1, "id": "a\u0000"}]})", kLineBreak},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(compile_sse(c.section)), c.error) << c.section;
}

}  // namespace
}  // namespace tarnwhisk::config
