// The module entry, run once for each Node environment that loads the add-on.

#include <napi.h>

namespace {

Napi::Object initialise(Napi::Env /*env*/, Napi::Object exports) { return exports; }

}  // namespace

NODE_API_MODULE(tarnwhisk, initialise)
