#include "template/fake_functions.h"

#include "template/convert.h"

namespace tarnwhisk::templates {
namespace {

support::StringMap<fake_data::FakeFn> build_table() {
  FakeRows rows;
  add_value_rows(rows);
  support::StringMap<fake_data::FakeFn> table;
  table.reserve(rows.size());
  for (const FakeRow& row : rows) table.insert_or_assign(std::string(row.name), row.function);
  return table;
}

}  // namespace

const support::StringMap<fake_data::FakeFn>& fake_functions() {
  static const auto* const table = new support::StringMap<fake_data::FakeFn>(build_table());
  return *table;
}

void add_fake_functions(jinja::Environment& environment) {
  for (const auto& [name, function] : fake_functions()) environment.add_function(name, json_function(function));
}

}  // namespace tarnwhisk::templates
