/*
 * Fills environments with callables by name. The standard one starts empty and passes through
 * three registration functions, so a host that adds under a standard name afterwards overrides it.
 */
#include "jinja/environment.h"

#include "jinja/standard.h"

namespace tarnwhisk::jinja {

Environment Environment::standard() {
  Environment environment;
  add_standard_filters(environment);
  add_standard_tests(environment);
  add_standard_functions(environment);
  return environment;
}

void Environment::add_function(std::string_view name, Function function) {
  // `insert_or_assign` because `emplace` would keep the earlier callable and drop the new one.
  functions_.insert_or_assign(std::string(name), std::move(function));
}

void Environment::add_filter(std::string_view name, Filter filter, bool takes_undefined, std::uint64_t work_per_item) {
  filters_.insert_or_assign(std::string(name), FilterEntry{std::move(filter), takes_undefined, work_per_item});
}

void Environment::add_test(std::string_view name, Test test) {
  tests_.insert_or_assign(std::string(name), std::move(test));
}

}  // namespace tarnwhisk::jinja
