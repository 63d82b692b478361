// The fake-data functions of templates: `{{ fake_email() }}`, `{{ fake_number(min=1, max=6) }}`.
//
// The table is assembled once, on first use, from groups of rows, each group a function of its own file; it never
// changes afterwards and is read without locks. Every row is a `FakeFn` of the named arguments of one call; a failure
// is a template error ("template error: ...") that fails the render. The functions draw from `TarnRng` and install no
// seed scope of their own: during a render the render's own scope is in force.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fake_data/arguments.h"
#include "jinja/environment.h"
#include "support/string_map.h"

namespace tarnwhisk::templates {

struct FakeRow {
  std::string_view name;
  fake_data::FakeFn function;
  // The same value as `function`, for a row that takes no arguments and answers a text: templates call it without
  // a round trip through JSON.
  std::string (*text)() = nullptr;
  // The row answers a file as base64 text: a body that renders only that text sends the file's bytes.
  bool encodes_bytes = false;
};
using FakeRows = std::vector<FakeRow>;

// A group of rows is a function `add_…_rows` in a file of its own; the table takes every group's rows once, in the
// order of the calls in fake_functions.cpp. This one adds people, places, companies, internet values, identifiers,
// money, text, numbers, dates and `fake_array`.
void add_value_rows(FakeRows& rows);

// Files: PDF documents, PNG and JPEG images, drawn sample images and their data URIs.
void add_file_rows(FakeRows& rows);

// Every row by name.
const support::StringMap<fake_data::FakeFn>& fake_functions();

// Registers each row as a template function of the same name.
void add_fake_functions(jinja::Environment& environment);

}  // namespace tarnwhisk::templates
