/*
 * Rewrites a mock's `when`, `fire` and `states` into one template text that renders a JSON object
 * with the status, headers and body. Event firing comes first in that text, then the state lookup,
 * then a branch for each state with a fallback at the end. Each branch is a fragment built from
 * that state's response, and the finished template replaces the mock's own response.
 */
#include "config/machine_lowering.h"

#include <utility>

#include <fmt/format.h>

#include "codegen/template_text.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/text.h"

namespace tarnwhisk::config {
namespace {

bool has_template_tags(std::string_view text) { return support::contains_any(text, {"{{", "{%", "{#"}); }

bool is_json(std::string_view text) { return json::parse(text).has_value(); }

bool is_json_container(std::string_view text) {
  const auto parsed = json::parse(text);
  return parsed && (parsed->is_object() || parsed->is_array());
}

// A plain-text response is JSON, or a template that renders it, as it stands; any other text is a string of JSON.
std::string plain_body(const std::string& text) {
  // `hello` becomes `"hello"`, while `12` stays a number; a `body` of `12` would become the string
  // `"12"`, since only containers pass there.
  return has_template_tags(text) || is_json(text) ? text : json::quote(text);
}

// A `body` that holds an object or array, as `body: {ok: true}` does once read, is that JSON; other texts are strings.
std::string body_text(const std::string& text) { return is_json_container(text) ? text : json::quote(text); }

// The answer for a state that has no response: a JSON text whose literal parts can open no template tag, whatever
// the mock's id holds.
std::string fallback_of(std::string_view mock_id) {
  const std::string error = fmt::format("mock `{}` has no response for this state", mock_id);
  // Doubled braces are `fmt` escapes: the four before `_at` leave the two that open the tag, and
  // the eight at the end leave two that close it and two that close the objects.
  return fmt::format(R"({{"status": 501, "body": {{"error": "{}", "state": {{{{ _at | json_encode }}}}}}}})",
                     codegen::json_string_content(error));
}

}  // namespace

// Gives an expression to place inside a tag, not text to render: `{{ user }}` becomes `user`,
// plain `user` becomes a quoted template string, and no key becomes the empty string literal.
std::string key_expression(const std::optional<std::string>& key) {
  if (!key) return "\"\"";
  const std::string_view trimmed = support::trim(*key);
  if (trimmed.size() >= 4 && trimmed.starts_with("{{") && trimmed.ends_with("}}")) {
    return std::string(support::trim(trimmed.substr(2, trimmed.size() - 4)));
  }
  return codegen::template_string(trimmed);
}

Result<std::string> fragment_of(std::string_view mock_id, const ResponseConfig& response) {
  if (std::holds_alternative<StatusShortcuts>(response.form)) {
    return fail("mock `{}`: a per-state response is one response, not a status map", mock_id);
  }
  if (const auto* text = std::get_if<std::string>(&response.form)) {
    return fmt::format(R"({{"status": 200, "headers": {{}}, "body": {}}})", plain_body(*text));
  }
  const auto& structured = std::get<StructuredResponse>(response.form);
  if (structured.file || structured.template_file) {
    return fail(
        "mock `{}`: a per-state response cannot come from a file yet — inline it as `body`, `json` or `template`",
        mock_id);
  }
  json::Object headers;
  for (const auto& [name, value] : structured.headers) headers.emplace(name, value);
  std::string body = "{}";
  // The first source present wins, in the order `json`, template, `body`; with none the body is an
  // empty object. Template text goes in unquoted, so it has to render JSON itself for the whole
  // fragment to be JSON.
  if (!structured.json.value.is_null()) {
    body = structured.json.text();
  } else if (structured.template_text) {
    body = *structured.template_text;
  } else if (structured.body) {
    body = body_text(*structured.body);
  }
  return fmt::format(R"({{"status": {}, "headers": {}, "body": {}}})", structured.status.value_or(200),
                     json::to_string(headers), body);
}

Result<> lower_machine_bindings(MockConfig& mock) {
  // A mock that neither reads nor fires a machine keeps its response untouched. Lowering clears
  // both fields, so a second call also ends here.
  if (!mock.when && !mock.fire) return {};
  if (!mock.when && mock.states) {
    return fail("mock `{}`: `states:` chooses by machine state and needs a `when:` to say which machine", mock.id);
  }
  std::string text;
  if (mock.fire) {
    // The dashes in the tags trim the line breaks around them, so these helper lines add no blank
    // text before the JSON.
    text += fmt::format("{{%- set _fired = machine_fire(machine={}, key={}, event={}) -%}}\n",
                        codegen::template_string(mock.fire->machine), key_expression(mock.fire->key),
                        codegen::template_string(mock.fire->event));
  }
  // The state branches take precedence: a `response` set beside them is not rendered and is
  // overwritten below.
  if (mock.when && mock.states) {
    text += fmt::format("{{%- set _at = machine_state(machine={}, key={}) -%}}\n",
                        codegen::template_string(mock.when->machine), key_expression(mock.when->key));
    bool first = true;
    for (const auto& [state, response] : *mock.states) {
      text += fmt::format("{{%- {} _at == {} -%}}\n", first ? "if" : "elif", codegen::template_string(state));
      text += TRY(fragment_of(mock.id, response));
      text += '\n';
      first = false;
    }
    // Without any state to test, every state takes the fallback.
    const std::string fallback = fallback_of(mock.id.view());
    // An empty `states` map opened no `if`, so the fallback stands alone; an `else` and `endif`
    // around it would have nothing to belong to.
    text += first ? fallback : fmt::format("{{%- else -%}}\n{}\n{{%- endif -%}}", fallback);
  } else if (mock.response) {
    text += TRY(fragment_of(mock.id, *mock.response));
  } else {
    text += R"({"status": 200, "body": {}})";
  }
  // The mock is changed only from here on, so a fragment that fails above leaves it as it was.
  // Status and headers now live in the rendered JSON, which is why the new response sets the
  // template text alone.
  mock.when.reset();
  mock.fire.reset();
  mock.states.reset();
  mock.response = ResponseConfig{StructuredResponse{.template_text = std::move(text)}};
  return {};
}

}  // namespace tarnwhisk::config
