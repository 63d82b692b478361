// The native object of the JavaScript class `TarnwhiskServer`, the one class that JavaScript constructs itself.
//
// It holds one engine instance: the fields come with the members that use them.

#pragma once

#include "addon/registry.h"
#include "engine/mock_matcher.h"
#include "engine/mock_registry.h"
#include "server/local_server.h"

namespace tarnwhisk::addon {

struct Server {
  static constexpr ClassId class_id = ClassId::TarnwhiskServer;

  engine::MockRegistry registry;
  engine::MockMatcher matcher{registry};
  // The local HTTP server; dropping it stops one that is running.
  server::LocalServer local;
};

}  // namespace tarnwhisk::addon
