// What entity a body schema stands for, as the REST binding reads it: the types of the world's graph are the entities.

#pragma once

#include <optional>

#include "core/world/model.h"
#include "schemas/naming.h"
#include "schemas/schema.h"

namespace tarnwhisk::schemas::bind::rest {

std::optional<Target> body_envelope(const SchemaBook& book, const SchemaRef& schema,
                                    const core::world::EntityGraph& graph);

}  // namespace tarnwhisk::schemas::bind::rest
