#include "addon/server.h"

#include "addon/classes.h"

namespace tarnwhisk::addon {

namespace {

const Registration constructor_entry = js_constructor<Server>();

}  // namespace

}  // namespace tarnwhisk::addon
