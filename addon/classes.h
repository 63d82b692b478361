// The seven classes of the module: their definition in each environment, and the native objects behind instances.
//
// An instance owns one native object, freed when the instance is collected, and carries its class's type tag, so
// that a member can tell its own instances from those of the other classes. A native type names its class:
//
//   struct Server { static constexpr ClassId class_id = ClassId::TarnwhiskServer; ... };
//
// Only classes given a `js_constructor` can be made with `new`; native code makes instances of any class with
// `new_instance`.

#pragma once

#include <concepts>
#include <memory>

#include <napi.h>

#include "addon/js_error.h"
#include "addon/registry.h"

namespace tarnwhisk::addon {

template <typename T>
concept NativeObject = requires {
  { T::class_id } -> std::convertible_to<ClassId>;
};

// Defines every class on `exports` from the registered members and constructors, and keeps their constructors.
void define_classes(Napi::Env env, Napi::Object exports);

// The constructor of class `id` in `env`.
Napi::Function class_constructor(Napi::Env env, ClassId id);

// Gives `object` its native object and its class tag. On failure the native object is freed and a `Napi::Error`
// thrown.
void attach(Napi::Env env, Napi::Object object, ClassId id, void* native, napi_finalize finalize);

// The native object of class `id` behind `value`, or the failure to name when it has none or another class's.
JsResult<void*> native_of(Napi::Value value, ClassId id);

template <NativeObject T>
JsResult<T*> native_of(Napi::Value value) {
  JsResult<void*> native = native_of(value, T::class_id);
  if (!native) return JsFail(std::move(native).error());
  return static_cast<T*>(*native);
}

template <typename T>
void finalize_native(napi_env, void* data, void*) {
  delete static_cast<T*>(data);
}

// A new instance of `T`'s class that owns `native`.
Napi::Object new_instance(Napi::Env env, ClassId id, void* native, napi_finalize finalize);

template <NativeObject T>
Napi::Object new_instance(Napi::Env env, std::unique_ptr<T> native) {
  return new_instance(env, T::class_id, native.release(), &finalize_native<T>);
}

// The constructor callback of a class that JavaScript may construct: `T` is made with its default constructor.
// Arguments are ignored.
template <NativeObject T>
napi_value construct(napi_env env, napi_callback_info info) noexcept;

template <NativeObject T>
ConstructorRecord js_constructor() {
  return {T::class_id, &construct<T>};
}

namespace detail {

// Attaches a native object that native code is constructing, if any. True when it did.
bool attach_constructing(Napi::Env env, Napi::Object object, ClassId id);

}  // namespace detail

template <NativeObject T>
napi_value construct(napi_env env, napi_callback_info info) noexcept {
  return guarded(env, [&]() -> napi_value {
    const Napi::CallbackInfo call(env, info);
    if (!call.IsConstructCall()) {
      throw make_error(call.Env(),
                       {fmt::format("Class constructor {} cannot be invoked without 'new'", class_name(T::class_id))});
    }
    Napi::Object self = call.This().As<Napi::Object>();
    if (!detail::attach_constructing(call.Env(), self, T::class_id)) {
      attach(call.Env(), self, T::class_id, new T(), &finalize_native<T>);
    }
    return self;
  });
}

}  // namespace tarnwhisk::addon
