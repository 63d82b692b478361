// The native object of the JavaScript class `TarnwhiskServer`, the one class that JavaScript constructs itself.
//
// It holds one engine instance: the fields come with the members that use them.

#pragma once

#include "addon/registry.h"

namespace tarnwhisk::addon {

struct Server {
  static constexpr ClassId class_id = ClassId::TarnwhiskServer;
};

}  // namespace tarnwhisk::addon
