#include "addon/environment.h"

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <tuple>

#include "addon/js_error.h"
#include "core/world/world.h"
#include "runtime/runtime.h"

namespace tarnwhisk::addon {

namespace {

// Under `entry_mutex`, so that an environment that arrives while the last one leaves finds either the old runtime
// still counted or no runtime at all.
std::size_t environments = 0;

// Keeps the world's writes in its world file, when one is configured. Nobody is left to hear of a failure.
void save_world() {
  try {
    std::ignore = core::world::global_world()->save();
  } catch (...) {
  }
}

// The hook's argument is a token of its own: a module loaded twice into one environment registers two hooks, and
// Node refuses two with the same argument.
void leave_runtime(void* token) {
  delete static_cast<char*>(token);
  std::lock_guard lock(entry_mutex());
  if (--environments == 0) {
    save_world();
    runtime::shut_down_process_runtime();
  }
}

}  // namespace

EnvironmentData& environment_data(Napi::Env env) {
  if (auto* data = env.GetInstanceData<EnvironmentData>()) return *data;
  auto* data = new EnvironmentData();
  env.SetInstanceData(data);
  return *data;
}

std::mutex& entry_mutex() {
  static std::mutex mutex;
  return mutex;
}

void join_runtime(Napi::Env env) {
  if (auto started = runtime::ensure_process_runtime(); !started) {
    throw make_error(env, {"Failed to start the async runtime: " + started.error().display()});
  }
  auto* token = new char();
  if (const napi_status status = napi_add_env_cleanup_hook(env, &leave_runtime, token); status != napi_ok) {
    delete token;
    NAPI_THROW_IF_FAILED_VOID(env, status);
  }
  // `process.exit()` runs no cleanup hook, but it does end in `exit`.
  static const bool saves_at_exit = std::atexit(save_world) == 0;
  (void)saves_at_exit;
  ++environments;
}

}  // namespace tarnwhisk::addon
