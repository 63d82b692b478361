// How a mock's generated response becomes the answer that goes over HTTP, and the answer of a mock that is the same
// for every request, made once.
//
// The answer has the generated status, else the mock's own; the mock's configured headers, then the generated ones
// (a generated `set-cookie` of several lines gives one header a line), then `x-mock-id`; names in lower case.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "net/http.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

// None when the answer cannot be sent: a status outside 200 to 999, or a header that HTTP does not allow.
std::optional<net::Response> mock_answer(const types::MockDefinition& mock, types::DynamicResponse generated);

// The answer of a mock of fixed bytes without a delay or a stream, which nothing in a request can change. Immutable.
// The answers it makes share its body, unless the body is small enough to copy.
struct FixedAnswer {
  std::uint16_t status = 200;
  net::Headers headers;
  types::SharedBytes body;

  net::Response response() const;
};

// None for a mock whose answer may differ between requests, or whose answer cannot be sent (each request then finds
// that out again, as it would for any other mock).
std::shared_ptr<const FixedAnswer> fixed_answer_of(const types::MockDefinition& mock);

}  // namespace tarnwhisk::engine
