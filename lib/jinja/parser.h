// Template source to its syntax tree, with every name of a filter, test and function resolved against an environment.
//
// Nothing is rendered, and dead branches are checked like the rest. Nesting is bounded (`kMaxNesting`) and long flat
// chains are parsed in loops, so that no source can exhaust the native stack.

#pragma once

#include <string_view>

#include "jinja/environment.h"
#include "jinja/error.h"
#include "jinja/syntax.h"

namespace tarnwhisk::jinja {

// The views of the tree point into `source`, which must outlive it.
Outcome<syntax::Tree> parse(std::string_view source, const Environment& environment);

}  // namespace tarnwhisk::jinja
