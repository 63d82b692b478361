#include "addon/js_error.h"

#include <exception>
#include <new>

namespace tarnwhisk::addon {

Napi::Error make_error(Napi::Env env, const JsFailure& failure) {
  Napi::Error error = Napi::Error::New(env, failure.message);
  error.Set("code", Napi::String::New(env, failure.code));
  return error;
}

void throw_failure(Napi::Env env, const JsFailure& failure) {
  if (env.IsExceptionPending()) return;
  make_error(env, failure).ThrowAsJavaScriptException();
}

void report_exception(napi_env env) noexcept {
  // Reporting may fail in turn (no memory, a terminating worker); then the call simply returns undefined.
  try {
    try {
      throw;
    } catch (const Napi::Error& error) {
      if (!Napi::Env(env).IsExceptionPending()) error.ThrowAsJavaScriptException();
    } catch (const std::bad_alloc&) {
      throw_failure(env, {"Out of memory"});
    } catch (const std::exception& error) {
      throw_failure(env, {error.what()});
    } catch (...) {
      throw_failure(env, {"Unknown failure"});
    }
  } catch (...) {
  }
}

}  // namespace tarnwhisk::addon
