// Failures on their way to JavaScript, and the one place where C++ exceptions stop.
//
// A failure becomes a JavaScript `Error` whose `message` is the text and whose `code` is a Node-API status name in
// upper camel case: "GenericFailure" for the engine's own failures, the matching status ("StringExpected",
// "InvalidArg", ...) for a value of the wrong kind.

#pragma once

#include <expected>
#include <string>
#include <utility>

#include <napi.h>

#include "error/error.h"

namespace tarnwhisk::addon {

struct JsFailure {
  std::string message;
  std::string code = "GenericFailure";
};

template <typename T>
using JsResult = std::expected<T, JsFailure>;

using JsFail = std::unexpected<JsFailure>;

inline JsFail js_fail(std::string message, std::string code = "GenericFailure") {
  return JsFail(JsFailure{std::move(message), std::move(code)});
}

// An engine failure, with its display text.
inline JsFailure failure_of(const TarnwhiskError& error) { return {error.display()}; }

// The `Error` object of a failure.
Napi::Error make_error(Napi::Env env, const JsFailure& failure);

// Throws `failure` into JavaScript, unless an exception is pending already: that one is kept, since it says first
// what went wrong.
void throw_failure(Napi::Env env, const JsFailure& failure);

// Makes the exception being handled pending in JavaScript. Only inside a `catch`.
void report_exception(napi_env env) noexcept;

// Runs `body` on the JavaScript thread and returns its value. Whatever it throws stays here: a `Napi::Error` becomes
// the pending JavaScript exception (the one already pending, if any), anything else a "GenericFailure" Error. The
// result is then null, which Node reads as undefined.
template <typename Body>
napi_value guarded(napi_env env, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    report_exception(env);
    return nullptr;
  }
}

}  // namespace tarnwhisk::addon
