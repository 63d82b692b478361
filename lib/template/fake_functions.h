// The fake-data functions of templates: `{{ fake_email() }}`, `{{ fake_number(min=1, max=6) }}`.
//
// The table is assembled once, on first use, from groups of rows, each group a function of its own file; it never
// changes afterwards and is read without locks. Every row is a `FakeFn` of the named arguments of one call; a failure
// is a template error ("template error: ...") that fails the render. The functions draw from `TarnRng` and install no
// seed scope of their own: during a render the render's own scope is in force.

#pragma once

#include <string_view>
#include <vector>

#include "fake_data/arguments.h"
#include "jinja/environment.h"
#include "support/string_map.h"

namespace tarnwhisk::templates {

struct FakeRow {
  std::string_view name;
  fake_data::FakeFn function;
};
using FakeRows = std::vector<FakeRow>;

// People, places, companies, internet, identifiers, money, text, numbers, dates and `fake_array`.
void add_value_rows(FakeRows& rows);

// Every row by name.
const support::StringMap<fake_data::FakeFn>& fake_functions();

// Registers each row as a template function of the same name.
void add_fake_functions(jinja::Environment& environment);

}  // namespace tarnwhisk::templates
