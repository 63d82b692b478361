// A compiled template, and the variables a render sees.
//
//   auto environment = std::make_shared<const jinja::Environment>(jinja::Environment::standard());
//   auto compiled = jinja::Template::compile(environment, "Hi {{ who }}");
//   jinja::Context context;
//   context.set("who", "there");
//   Outcome<std::string> text = (*compiled)->render(context);
//
// A template is compiled once and is then immutable: any number of threads may render it at once, and a render never
// parses. A render may run inside another render on the same thread (a function called by the outer one renders
// again): the inner one shares the outer one's limits, renders nest at most 16 deep, and a source that is already
// being rendered on the thread fails at once rather than recurse. No lock is taken.

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jinja/environment.h"
#include "jinja/error.h"
#include "jinja/syntax.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja {

// The variables of one render. Few, so a scan finds them.
class Context {
 public:
  // Replaces a variable of that name.
  void set(std::string_view name, Value value);
  const Value* find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, Value>> variables_;
};

class Template {
 public:
  // Fails with a syntax error, unknown names of filters, tests and functions included.
  static Outcome<std::shared_ptr<const Template>> compile(std::shared_ptr<const Environment> environment,
                                                          std::string source);

  // Fails with a render error, or with the plain error of a filter or function. The caller keeps the template alive
  // until this returns, even if a cache that held it lets it go meanwhile: take a shared pointer out first.
  Outcome<std::string> render(const Context& context) const;

  const std::string& source() const { return source_; }

  // Whether the source names a function or filter that the environment marks, in a branch taken or not.
  bool calls_marked() const { return tree_.calls_marked; }

  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

 private:
  struct Private {};

 public:
  Template(Private, std::shared_ptr<const Environment> environment, std::string source);

 private:
  std::shared_ptr<const Environment> environment_;
  std::string source_;
  syntax::Tree tree_;
};

}  // namespace tarnwhisk::jinja
