// Visits a variant with one lambda for each kind.

#pragma once

#include <utility>
#include <variant>

namespace tarnwhisk::support {

template <typename... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};

template <typename Variant, typename... Cases>
decltype(auto) match(Variant&& variant, Cases&&... cases) {
  return std::visit(Overloaded{std::forward<Cases>(cases)...}, std::forward<Variant>(variant));
}

}  // namespace tarnwhisk::support
