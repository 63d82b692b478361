// The CORS layer of the serve service, open to every origin: it answers every OPTIONS request itself, on any path
// and with or without preflight headers, and marks every other answer as readable from anywhere.

#pragma once

#include "net/http.h"

namespace tarnwhisk::server {

// OPTIONS gets 200 with an empty body and `access-control-allow-origin`, `-methods` and `-headers` all "*"; any
// other request goes to `inner`, whose answer gets `access-control-allow-origin` "*" in place of its own. Both
// carry a `vary` of the request headers that a preflight depends on, after any `vary` the answer had.
net::Handler with_cors(net::Handler inner);

}  // namespace tarnwhisk::server
