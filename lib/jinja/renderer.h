// Runs a syntax tree against a context. One renderer serves one render, on one thread.

#pragma once

#include <string>

#include "jinja/budget.h"
#include "jinja/error.h"
#include "jinja/syntax.h"
#include "jinja/template.h"

namespace tarnwhisk::jinja {

// `expected_size` is room to reserve for the output.
Outcome<std::string> run(const syntax::Tree& tree, const Context& context, Budget& budget, std::size_t expected_size);

}  // namespace tarnwhisk::jinja
