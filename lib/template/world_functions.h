// The functions through which templates read and write the world's records: `entity_types`, `entity_count`,
// `entity_get`, `entity_list`, `entity_related`, `entity_create`, `entity_update` and `entity_delete`.
//
// They reach the one process-wide world, so a record a template writes is seen by the served schemas and by
// JavaScript, and the reverse. Arguments are checked before the world is touched; a world failure comes back as
// "{function}: {text}". Reading a record can render the template of one of its fields inside the calling render.

#pragma once

#include <functional>

#include "jinja/environment.h"

namespace tarnwhisk::templates {

void add_world_functions(jinja::Environment& environment);

// While it lives, the lists that templates rendered on this thread ask for stop, failing, soon after `client_left`
// says that the client of the request being answered has left. Scopes nest; the innermost holds.
class ClientScope {
 public:
  explicit ClientScope(const std::function<bool()>& client_left);
  ClientScope(const ClientScope&) = delete;
  ClientScope& operator=(const ClientScope&) = delete;
  ~ClientScope();

 private:
  const std::function<bool()>* outer_;
};

}  // namespace tarnwhisk::templates
