// Mounting the bound operations of one REST binding as mocks: one definition per operation, a copy of the serve mock
// with its own id, method, URL and handler, answered through the request protocol of the serve switches (replay by
// idempotency key, "if-match" preconditions, entity tags and "if-none-match").

#pragma once

#include <vector>

#include "error/error.h"
#include "schemas/bind/rest/binding.h"
#include "types/mock_definition.h"

namespace tarnwhisk::schemas::emit::rest {

// One definition per operation, in order, mounted under the serve mock's one plain base URL. Fails for a serve mock
// whose URL is not plain or that names several, and mounts nothing then.
Result<std::vector<types::MockDefinition>> bind_rest(const types::MockDefinition& serve_mock,
                                                     const std::vector<bind::rest::SharedOperation>& operations);

// The URL pattern of an operation's path under `base`: literal text matches itself, and each "{name}" segment piece
// captures under the document's name. A path without parameters is an exact pattern.
Result<types::UrlPattern> operation_pattern(std::string_view base, std::string_view path);

// The answer of one request to one operation, with the protocol around it. Never fails.
types::DynamicResponse mount(const bind::rest::BoundOperation& operation, types::RequestContext request);

}  // namespace tarnwhisk::schemas::emit::rest
