#include "spec/bind/root_plan.h"

namespace tarnwhisk::spec::bind {

const std::string& RootPlan::entity() const {
  static const std::string kNone;
  return std::visit(
      []<typename Form>(const Form& plan) -> const std::string& {
        if constexpr (std::is_same_v<Form, Declared>) {
          return kNone;
        } else {
          return plan.entity;
        }
      },
      form);
}

std::vector<std::string> RootPlan::candidates() const {
  const std::vector<std::string>* variants = nullptr;
  if (const auto* item = std::get_if<Item>(&form)) variants = &item->variants;
  if (const auto* list = std::get_if<List>(&form)) variants = &list->variants;
  if (const auto* viewer = std::get_if<Viewer>(&form)) variants = &viewer->variants;
  if (variants && !variants->empty()) return *variants;
  return {entity()};
}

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

}  // namespace tarnwhisk::spec::bind
