// Rendering a response template outside any server, against a request made from a plain context object.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "types/request_context.h"

namespace tarnwhisk::services {

struct TemplateInput {
  std::string template_text;
  std::optional<json::Value> context;
  std::uint64_t count = 1;  // 0 counts as 1.
};

// The request a context gives: the string entries of its `captures`, `headers` and `query` objects, and its `body`
// (null included) as compact JSON text and as JSON. Everything else is left out.
types::RequestContext request_of(const std::optional<json::Value>& context);

// The template rendered `count` times against one request, each render seeded on its own. The first failing render
// fails the call; so does a count above a million or more than 256 MiB of text in all.
Result<std::vector<std::string>> render(const TemplateInput& input);

}  // namespace tarnwhisk::services
