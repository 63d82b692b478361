// Binding C++ functions as JavaScript functions, methods and getters: declared once, converted in one way.
//
// A bound function reads a fixed number of arguments, one per parameter of the C++ function (missing ones read as
// undefined, extra ones are ignored), and converts them from left to right with `Convert`; the first that fails is
// thrown, and nothing is called. A leading `Napi::Env` parameter receives the environment and reads no argument.
// What the function returns goes back through `Convert`:
//   - `T`: the converted value; `void`: undefined;
//   - `Result<T>` or `JsResult<T>`: the value, or the failure thrown as an Error;
//   - `Task<Result<T>>`: a promise; the task runs on the runtime and the promise settles on the JavaScript thread
//     (promise.h). Its parameters are taken by value, since the task runs after the call has returned.
// A method or getter is a member function of a native type (classes.h), or a function whose first parameter is a
// reference to one; it checks that `this` is an instance of that type's class after converting the arguments, and an
// asynchronous method keeps `this` alive until its promise settles.
//
//   const Registration parse_entry = js_function<&parse_config_string>(Namespace::Root, "parseConfigString");
//   const Registration load_entry = js_method<&Server::load_mocks>("loadMocks");
//   const Registration port_entry = js_getter<&Server::port>("port");

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <napi.h>

#include "addon/classes.h"
#include "addon/convert.h"
#include "addon/js_error.h"
#include "addon/promise.h"
#include "addon/registry.h"
#include "error/error.h"
#include "runtime/task.h"

namespace tarnwhisk::addon {

// The object a method was called on, for a method that holds on to it. Valid only during the call.
struct This {
  Napi::Object object;
};

namespace detail {

template <typename... T>
struct Types {};

template <typename F>
struct Signature;

template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using Return = R;
  using Params = Types<A...>;
};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};

template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...)> : Signature<R (*)(A...)> {
  using Class = C;
};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

// A method is a member function of its native type, or a function whose first parameter is that type.
template <typename F>
struct MethodSignature : Signature<F> {
  static constexpr bool member = true;
};

template <typename R, typename C, typename... A>
  requires NativeObject<C>
struct MethodSignature<R (*)(C&, A...)> : Signature<R (*)(A...)> {
  using Class = C;
  static constexpr bool member = false;
};

template <typename T>
struct TaskValue {};
template <typename T>
struct TaskValue<runtime::Task<Result<T>>> {
  using Value = T;
};

template <typename T>
concept IsTask = requires { typename TaskValue<T>::Value; };

template <typename T>
struct Fallible : std::false_type {};
template <typename T>
struct Fallible<Result<T>> : std::true_type {};
template <typename T>
struct Fallible<JsResult<T>> : std::true_type {};

template <typename T>
void throw_failure_of(Napi::Env env, const T& failure) {
  if constexpr (std::is_same_v<T, JsFailure>) {
    throw make_error(env, failure);
  } else {
    throw make_error(env, failure_of(failure));
  }
}

template <typename T>
Napi::Value to_js_value(Napi::Env env, T&& value) {
  using Plain = std::remove_cvref_t<T>;
  if constexpr (std::is_base_of_v<Napi::Value, Plain>) {
    return value;
  } else {
    return Convert<Plain>::to_js(env, std::forward<T>(value));
  }
}

// Converts what the bound function returned; a task becomes a promise.
template <typename R>
napi_value finish(Napi::Env env, R&& returned, Napi::Value keep_alive) {
  using Plain = std::remove_cvref_t<R>;
  if constexpr (IsTask<Plain>) {
    return promise_of<typename TaskValue<Plain>::Value>(env, std::forward<R>(returned), keep_alive);
  } else if constexpr (Fallible<Plain>::value) {
    if (!returned) throw_failure_of(env, returned.error());
    if constexpr (std::is_void_v<typename Plain::value_type>) {
      return env.Undefined();
    } else {
      return to_js_value(env, *std::forward<R>(returned));
    }
  } else {
    return to_js_value(env, std::forward<R>(returned));
  }
}

// Reads the arguments for the parameters `A...`, from argument 0 on, stopping at the first failure.
template <typename... A, std::size_t... I>
std::tuple<A...> read_arguments(const Napi::CallbackInfo& info, Types<A...>, std::index_sequence<I...>) {
  std::tuple<std::optional<A>...> read;
  std::optional<JsFailure> failure;
  const auto read_one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
    if (failure) return;
    using Arg = std::tuple_element_t<N, std::tuple<A...>>;
    JsResult<Arg> converted = Convert<Arg>::from_js(info[N]);
    if (converted) {
      std::get<N>(read).emplace(*std::move(converted));
    } else {
      failure = std::move(converted).error();
    }
  };
  (read_one(std::integral_constant<std::size_t, I>{}), ...);
  if (failure) throw make_error(info.Env(), *failure);
  return std::tuple<A...>(*std::move(std::get<I>(read))...);
}

template <typename... A>
std::tuple<std::decay_t<A>...> read_arguments(const Napi::CallbackInfo& info, Types<A...>) {
  return read_arguments(info, Types<std::decay_t<A>...>{}, std::index_sequence_for<A...>{});
}

template <typename... A>
auto read_arguments(const Napi::CallbackInfo& info, Types<Napi::Env, A...>) {
  return std::tuple_cat(std::tuple<Napi::Env>(info.Env()), read_arguments(info, Types<A...>{}));
}

template <typename... A>
auto read_arguments(const Napi::CallbackInfo& info, Types<This, A...>) {
  return std::tuple_cat(std::tuple<This>(This{info.This().As<Napi::Object>()}), read_arguments(info, Types<A...>{}));
}

template <typename... A>
constexpr bool all_by_value(Types<A...>) {
  return (!std::is_reference_v<A> && ...);
}

// Calls `call` with the converted arguments and converts what it returns.
template <typename Return, typename Params, typename Call>
napi_value invoke(const Napi::CallbackInfo& info, Call&& call, Napi::Value keep_alive) {
  static_assert(!IsTask<Return> || all_by_value(Params{}),
                "an asynchronous function takes its parameters by value: it runs after the call has returned");
  auto arguments = read_arguments(info, Params{});
  if constexpr (std::is_void_v<Return>) {
    std::apply(call, std::move(arguments));
    return info.Env().Undefined();
  } else {
    return finish(info.Env(), std::apply(call, std::move(arguments)), keep_alive);
  }
}

template <auto f>
napi_value function_callback(napi_env env, napi_callback_info raw) noexcept {
  return guarded(env, [&] {
    const Napi::CallbackInfo info(env, raw);
    using S = Signature<decltype(f)>;
    return invoke<typename S::Return, typename S::Params>(info, f, Napi::Value());
  });
}

// The native object behind `this`, or the failure thrown.
template <typename Native>
Native& self_of(const Napi::CallbackInfo& info) {
  JsResult<Native*> self = native_of<Native>(info.This());
  if (!self) throw make_error(info.Env(), self.error());
  return **self;
}

template <auto m>
napi_value method_callback(napi_env env, napi_callback_info raw) noexcept {
  return guarded(env, [&] {
    const Napi::CallbackInfo info(env, raw);
    using S = MethodSignature<decltype(m)>;
    using Native = typename S::Class;
    // Runs once the arguments are converted, so that their failures come before one of `this`.
    const auto call = [&](auto&&... args) -> decltype(auto) {
      Native& self = self_of<Native>(info);
      if constexpr (S::member) {
        return (self.*m)(std::forward<decltype(args)>(args)...);
      } else {
        return m(self, std::forward<decltype(args)>(args)...);
      }
    };
    return invoke<typename S::Return, typename S::Params>(info, call, info.This());
  });
}

// A function the host refuses to create fails the module's load, naming the function.
template <auto f>
Napi::Value create_function(Napi::Env env, const char* name) {
  napi_value function = nullptr;
  if (napi_create_function(env, name, NAPI_AUTO_LENGTH, &function_callback<f>, nullptr, &function) != napi_ok) {
    throw make_error(env, {std::string("Failed to register function `") + name + "`"});
  }
  return {env, function};
}

}  // namespace detail

// A function on a namespace object, or on the exports for `Namespace::Root`.
template <auto f>
ExportRecord js_function(Namespace place, const char* name) {
  return {place, name, &detail::create_function<f>};
}

// A method on the prototype of the class of `m`'s native type.
template <auto m>
MemberRecord js_method(const char* name) {
  using Native = typename detail::MethodSignature<decltype(m)>::Class;
  return {.owner = Native::class_id, .name = name, .method = &detail::method_callback<m>};
}

// A read-only accessor on the prototype of the class of `m`'s native type; `m` takes no parameter.
template <auto m>
MemberRecord js_getter(const char* name) {
  using Native = typename detail::MethodSignature<decltype(m)>::Class;
  static_assert(std::is_same_v<typename detail::MethodSignature<decltype(m)>::Params, detail::Types<>>);
  return {.owner = Native::class_id, .name = name, .getter = &detail::method_callback<m>};
}

}  // namespace tarnwhisk::addon
