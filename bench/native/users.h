// The one entity type that the world benchmarks read: users keyed by an integer id.

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/world/model.h"

namespace tarnwhisk::bench {

inline core::world::FieldDef scalar(std::string name, core::world::ScalarKind kind,
                                    core::world::Constraints constraints = {}) {
  return {.spec = {core::world::Scalar{.constraints = std::move(constraints), .kind = std::move(kind)}},
          .name = std::move(name),
          .required = true};
}

// Users of an integer `id`, a `title` and an `age` from 18 to 90, followed by `more`.
inline std::shared_ptr<const core::world::EntityGraph> users(std::vector<core::world::FieldDef> more = {}) {
  using core::world::ScalarKind;
  core::world::EntityType user{
      .fields = {scalar("id", {ScalarKind::Integer{}}), scalar("title", {ScalarKind::String{}}),
                 scalar("age", {ScalarKind::Integer{}}, {.minimum = 18, .maximum = 90})},
      .name = "User"};
  for (core::world::FieldDef& field : more) user.fields.push_back(std::move(field));
  user.key.push_back({.source = {core::world::KeySource::Field{"id"}}, .field = "id"});
  auto graph = std::make_shared<core::world::EntityGraph>();
  graph->insert(std::move(user));
  return graph;
}

}  // namespace tarnwhisk::bench
