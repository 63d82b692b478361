#include "jinja/template.h"

#include <algorithm>
#include <span>

#include "jinja/budget.h"
#include "jinja/parser.h"
#include "jinja/renderer.h"

namespace tarnwhisk::jinja {
namespace {

// The budget of the outermost render running on this thread, or null.
thread_local Budget* active_budget = nullptr;

// Takes a place on the thread's stack of renders, and gives it back however the render ends.
class Nesting {
 public:
  Nesting(Budget& budget, std::string_view source) : budget_(budget) { budget_.rendering[budget_.depth++] = source; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  ~Nesting() { --budget_.depth; }

 private:
  Budget& budget_;
};

// Makes `budget` the one that renders inside this one share, until the outermost render ends.
class Outermost {
 public:
  explicit Outermost(Budget& budget) { active_budget = &budget; }
  Outermost(const Outermost&) = delete;
  Outermost& operator=(const Outermost&) = delete;
  ~Outermost() { active_budget = nullptr; }
};

}  // namespace

void Context::set(std::string_view name, Value value) {
  for (auto& [held, variable] : variables_) {
    if (held == name) {
      variable = std::move(value);
      return;
    }
  }
  // A request gives a handful of variables: room for them at once.
  if (variables_.empty()) variables_.reserve(8);
  variables_.emplace_back(std::string(name), std::move(value));
}

const Value* Context::find(std::string_view name) const {
  for (const auto& [held, variable] : variables_) {
    if (held == name) return &variable;
  }
  return nullptr;
}

Template::Template(Private, std::shared_ptr<const Environment> environment, std::string source)
    : environment_(std::move(environment)), source_(std::move(source)) {}

Outcome<std::shared_ptr<const Template>> Template::compile(std::shared_ptr<const Environment> environment,
                                                           std::string source) {
  auto compiled = std::make_shared<Template>(Private{}, std::move(environment), std::move(source));
  // The tree points into the source, which is in its final place only now.
  compiled->tree_ = TRY(parse(compiled->source_, *compiled->environment_));
  return compiled;
}

Outcome<std::string> Template::render(const Context& context) const {
  if (!active_budget) {
    Budget budget;
    const Outermost outermost(budget);
    const Nesting nesting(budget, source_);
    return run(tree_, context, budget, source_.size());
  }
  Budget& budget = *active_budget;
  if (budget.depth >= kMaxRenderDepth) return limit_exceeded("renders nest 16 deep");
  const auto rendering = std::span(budget.rendering).first(budget.depth);
  if (std::ranges::find(rendering, std::string_view(source_)) != rendering.end()) {
    return limit_exceeded("a template that is being rendered renders itself");
  }
  TRY(budget.step());
  TRY(budget.descend());
  const Nesting nesting(budget, source_);
  return run(tree_, context, budget, source_.size());
}

}  // namespace tarnwhisk::jinja
