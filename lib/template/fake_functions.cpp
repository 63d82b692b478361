/*
 * Gathers the groups of rows into one table on first use and serves it in two ways: as a map from
 * name to function, and as registrations in a template environment, where rows with a `text`
 * function skip JSON.
 */
#include "template/fake_functions.h"

#include "template/convert.h"

namespace tarnwhisk::templates {
namespace {

struct Table {
  FakeRows rows;
  support::StringMap<fake_data::FakeFn> by_name;
};

const Table& table() {
  // The table is never deleted, so references into it stay valid until the process ends.
  static const auto* const built = [] {
    auto* made = new Table();
    add_value_rows(made->rows);
    add_file_rows(made->rows);
    made->by_name.reserve(made->rows.size());
    for (const FakeRow& row : made->rows) made->by_name.insert_or_assign(std::string(row.name), row.function);
    return made;
  }();
  return *built;
}

}  // namespace

const support::StringMap<fake_data::FakeFn>& fake_functions() { return table().by_name; }

void add_fake_functions(jinja::Environment& environment) {
  for (const FakeRow& row : table().rows) {
    if (row.text) {
      environment.add_function(row.name, [text = row.text](const jinja::Arguments& /*arguments*/) {
        return jinja::Outcome<jinja::Value>(jinja::Value(text()));
      });
    } else {
      environment.add_function(row.name, json_function(row.function));
    }
    if (row.encodes_bytes) environment.mark(row.name);
  }
}

}  // namespace tarnwhisk::templates
