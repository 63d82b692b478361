// The one table of filters, tests and functions that every template of the process is compiled against: the
// language's own vocabulary and the system's filters and functions.
//
// Built once, on first use, and then shared read-only by every thread; nothing rebuilds it. A name registered later
// replaces an earlier one, and no two of the system's names collide.

#pragma once

#include <memory>

#include "jinja/environment.h"

namespace tarnwhisk::templates {

const std::shared_ptr<const jinja::Environment>& prototype();

}  // namespace tarnwhisk::templates
