/*
 * Answers questions about a plan by looking at whichever form it holds, so that callers need not
 * branch on the form. Returned references and pointers lead into the plan itself and last no
 * longer than it does; where a form has no such member, a reference leads to a static empty value
 * instead.
 */
#include "schemas/bind/root_plan.h"

#include <type_traits>

namespace tarnwhisk::schemas::bind {

const std::string& RootPlan::entity() const {
  static const std::string kNone;
  return std::visit(
      []<typename Form>(const Form& plan) -> const std::string& {
        // A new form must have an `entity` or be excepted here, or this does not compile.
        if constexpr (std::is_same_v<Form, Declared>) {
          return kNone;
        } else {
          return plan.entity;
        }
      },
      form);
}

namespace {

template <typename Form>
auto* variants_of(Form& form) {
  using Variants = std::conditional_t<std::is_const_v<Form>, const std::vector<std::string>, std::vector<std::string>>;
  return std::visit(
      []<typename Plan>(Plan& plan) -> Variants* {
        // Forms without the member give null, which among the present ones is `Declared` alone.
        if constexpr (requires { plan.variants; }) {
          return &plan.variants;
        } else {
          return nullptr;
        }
      },
      form);
}

}  // namespace

std::vector<std::string>* RootPlan::variants() { return variants_of(form); }

std::vector<std::string> RootPlan::candidates() const {
  const std::vector<std::string>* variants = variants_of(form);
  // An empty list counts as none. `Declared` yields one empty name, not an empty vector.
  if (variants && !variants->empty()) return *variants;
  return {entity()};
}

// A form added without a line here still compiles and simply reports no wrapper.
const std::optional<std::string>& RootPlan::response_wrapper() const {
  static const std::optional<std::string> kNone;
  if (const auto* item = std::get_if<Item>(&form)) return item->response_wrapper;
  if (const auto* list = std::get_if<List>(&form)) return list->response_wrapper;
  if (const auto* viewer = std::get_if<Viewer>(&form)) return viewer->response_wrapper;
  if (const auto* create = std::get_if<Create>(&form)) return create->response_wrapper;
  if (const auto* write = std::get_if<Write>(&form)) return write->response_wrapper;
  if (const auto* remove = std::get_if<Delete>(&form)) return remove->response_wrapper;
  return kNone;
}

}  // namespace tarnwhisk::schemas::bind
