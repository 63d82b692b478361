// The module entry, run once for each Node environment that loads the add-on.
//
// Entries run one at a time. Each builds the namespaces, functions and classes of the registration records, and makes
// sure the process-wide runtime runs; the environment's cleanup hook hands it back (environment.h).

#include <mutex>
#include <string>

#include <napi.h>

#include "addon/classes.h"
#include "addon/environment.h"
#include "addon/js_error.h"
#include "addon/registry.h"
#include "addon/request_info.h"
#include "addon/resolver_call.h"
#include "template/engine.h"

namespace tarnwhisk::addon {

namespace {

void define_exports(Napi::Env env, Napi::Object exports) {
  for (const Namespace place : namespaces) {
    const std::string_view name = namespace_name(place);
    exports.Set(Napi::String::New(env, name.data(), name.size()), Napi::Object::New(env));
  }
  for (const ExportRecord& record : export_records()) {
    const std::string_view place = namespace_name(record.place);
    Napi::Object target =
        place.empty() ? exports : exports.Get(Napi::String::New(env, place.data(), place.size())).As<Napi::Object>();
    target.Set(record.name, record.create(env, record.name));
  }
}

Napi::Object initialise(Napi::Env env, Napi::Object exports) {
  std::lock_guard lock(entry_mutex());
  try {
    templates::install_world_template_renderer();
    define_exports(env, exports);
    define_classes(env, exports);
    define_request_info(env);
    define_resolver_calls(env);
    environment_data(env).js_thread = JsThread::create(env);
    join_runtime(env);
  } catch (const Napi::Error&) {
    throw;
  } catch (const std::exception& error) {
    throw make_error(env, {std::string("Failed to load the module: ") + error.what()});
  } catch (...) {
    throw make_error(env, {"Failed to load the module"});
  }
  return exports;
}

}  // namespace

}  // namespace tarnwhisk::addon

using tarnwhisk::addon::initialise;
NODE_API_MODULE(tarnwhisk, initialise)
