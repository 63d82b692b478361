// The functions that keep state across requests in the process-wide key/value store: counters, flags and values with
// an optional lifetime in whole seconds.
//
// Every render on every thread sees the one store. Each call is one atomic step on its key; none holds a lock while a
// template value is converted. A bad argument fails the call before anything is stored.

#pragma once

#include <memory>

#include "core/persistence.h"
#include "jinja/environment.h"

namespace tarnwhisk::templates {

// `store_get`, `store_set`, `store_incr`, `store_decr`, `store_has`, `store_del`, `store_clear`, `store_keys`,
// `store_set_nx`, `store_get_or_set`, `store_ttl`, over `store`.
void add_store_functions(jinja::Environment& environment, const std::shared_ptr<core::PersistenceStore>& store);

}  // namespace tarnwhisk::templates
