// The functions through which templates read and write the world's records: `entity_types`, `entity_count`,
// `entity_get`, `entity_list`, `entity_related`, `entity_create`, `entity_update` and `entity_delete`.
//
// They reach the one process-wide world, so a record a template writes is seen by the served schemas and by
// JavaScript, and the reverse. Arguments are checked before the world is touched; a world failure comes back as
// "{function}: {text}". Reading a record can render the template of one of its fields inside the calling render.

#pragma once

#include "jinja/environment.h"

namespace tarnwhisk::templates {

void add_world_functions(jinja::Environment& environment);

}  // namespace tarnwhisk::templates
