// The filters, tests and functions that templates may name.
//
// An environment is built once, at start-up, and then shared read-only (`std::shared_ptr<const Environment>`) by
// every compile and render on every thread; nothing in it is locked. Compiling looks names up here, so an unknown
// name fails at compile time, and the compiled template calls what it found without looking again.
//
// A callable must be safe to call from several threads at once, and may itself render templates (on the same
// thread): it is called with no lock held.

#pragma once

#include <functional>
#include <string_view>

#include "jinja/arguments.h"
#include "jinja/error.h"
#include "jinja/value.h"
#include "support/string_map.h"

namespace tarnwhisk::jinja {

using Function = std::function<Outcome<Value>(const Arguments&)>;
using Filter = std::function<Outcome<Value>(const Value& input, const Arguments&)>;
using Test = std::function<Outcome<bool>(const Value& input, const Arguments&)>;

struct FilterEntry {
  Filter call;
  // Most filters fail on an undefined input before they are called; `default` is given it.
  bool takes_undefined = false;
  // The work that each item of an array or map input costs the filter. Reading an item counts one; sorting, hashing
  // or grouping it takes as long as many reads.
  std::uint64_t work_per_item = 1;
};

class Environment {
 public:
  // Nothing registered.
  Environment() = default;

  // The language's own filters, tests and functions.
  static Environment standard();

  // A later registration under a name replaces the earlier one.
  void add_function(std::string_view name, Function function);
  void add_filter(std::string_view name, Filter filter, bool takes_undefined = false, std::uint64_t work_per_item = 1);
  void add_test(std::string_view name, Test test);

  const Function* function(std::string_view name) const { return support::lookup(functions_, name); }
  const FilterEntry* filter(std::string_view name) const { return support::lookup(filters_, name); }
  const Test* test(std::string_view name) const { return support::lookup(tests_, name); }

  // A host marks the functions and filters whose answers it reads apart from other text; a compiled template tells
  // whether it calls any of them (`Template::calls_marked`).
  void mark(std::string_view name) { marked_.emplace(name); }
  bool is_marked(std::string_view name) const { return marked_.contains(name); }

 private:
  support::StringMap<Function> functions_;
  support::StringMap<FilterEntry> filters_;
  support::StringMap<Test> tests_;
  support::StringSet marked_;
};

}  // namespace tarnwhisk::jinja
