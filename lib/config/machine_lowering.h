// A mock's machine bindings (`when`, `states`, `fire`) rewritten as one response template that fires the event,
// reads the machine's state and renders the fragment of that state as a whole response:
//
//   {%- set _fired = machine_fire(machine="door", key="", event="open") -%}
//   {%- set _at = machine_state(machine="door", key="") -%}
//   {%- if _at == "closed" -%}
//   {"status": 200, "headers": {}, "body": "shut"}
//   {%- else -%}
//   {"status": 501, "body": {"error": "mock `m` has no response for this state", "state": {{ _at | json_encode }}}}
//   {%- endif -%}
//
// Names and literal keys are written as string literals of the template language, so that no quote or backslash in
// them changes the template; the id in the fallback is written so that it can open no tag.

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/mock_config.h"
#include "config/response_config.h"
#include "error/error.h"

namespace tarnwhisk::config {

// Leaves a mock without `when` and `fire` as it is. Otherwise clears the three keys and makes `response` the
// template; fails for `states` without `when`, and for a per-state response that is a status map or names a file.
Result<> lower_machine_bindings(MockConfig& mock);

// The template expression of an instance key: `""` for none, the expression inside "{{ }}", else a string literal.
std::string key_expression(const std::optional<std::string>& key);

// One response as the JSON object that the template renders: status, headers and body. A body that is JSON (for a
// `body`, an object or array) is written as it stands, and so is a plain-text response holding template tags; any
// other text becomes a JSON string.
Result<std::string> fragment_of(std::string_view mock_id, const ResponseConfig& response);

}  // namespace tarnwhisk::config
