#include "addon/js_reference.h"

#include "addon/environment.h"

namespace tarnwhisk::addon {

std::shared_ptr<JsReference> JsReference::make(Napi::Env env, Napi::Value value) {
  // Defined, not set: a setter on the prototype would run the program's code.
  Napi::Object holder = Napi::Object::New(env);
  holder.DefineProperty(Napi::PropertyDescriptor::Value("0", value, napi_default_jsproperty));
  napi_ref reference = nullptr;
  NAPI_THROW_IF_FAILED(env, napi_create_reference(env, holder, 1, &reference), nullptr);
  return std::shared_ptr<JsReference>(new JsReference(environment_data(env).js_thread, reference));
}

JsReference::~JsReference() {
  // Freed on the next turn of the JavaScript thread even when dropped there: a drop may happen inside a finaliser,
  // where deleting references is best left alone.
  js_thread_->post([holder = holder_](Napi::Env env) { napi_delete_reference(env, holder); });
}

Napi::Value JsReference::value(Napi::Env env) const {
  napi_value holder = nullptr;
  NAPI_THROW_IF_FAILED(env, napi_get_reference_value(env, holder_, &holder), Napi::Value());
  return Napi::Object(env, holder).Get(0U);
}

}  // namespace tarnwhisk::addon
