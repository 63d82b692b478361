// Small mocks for the engine's tests: each answers with its own id as the body.

#pragma once

#include <string_view>
#include <vector>

#include "config/url_pattern_language.h"
#include "tests/unit/testing/testing.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine::testing {

// Patterns go through the parser of the configuration language, so tests spell them as a
// collection would.
inline types::UrlPattern url(std::string_view text) { return unwrap(config::parse_url_pattern(text)); }

// Without urls or methods the matcher's lists stay empty. The default priority of 100 makes mocks
// tie unless a test sets them apart.
inline types::MockDefinition mock(std::string_view id, const std::vector<std::string_view>& urls = {},
                                  std::uint32_t priority = 100, const std::vector<std::string_view>& methods = {}) {
  types::MockDefinition definition;
  definition.id = id;
  for (const std::string_view text : urls) definition.matcher.url_patterns.push_back(url(text));
  for (const std::string_view method : methods)
    definition.matcher.methods.push_back(unwrap(types::Method::parse(method)));
  definition.priority = priority;
  // The body is built from a copy of the id, so it doesn't depend on the caller's string.
  definition.response =
      types::ResponseGenerator::create(200, {types::BodySource::Bytes{types::make_bytes(std::string(id))}});
  return definition;
}

// One exact pattern is the whole list for this header; the name is passed on with its case
// unchanged.
inline types::HeaderMatcher header_is(std::string_view name, std::string_view value) {
  return {std::string(name), {types::HeaderMatchPattern::Exact{std::string(value)}}};
}

}  // namespace tarnwhisk::engine::testing
