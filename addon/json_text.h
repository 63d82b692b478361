// A JSON value taken from JavaScript straight to its compact text, or to a copy of it as it would read back.
//
// The rules are those of `Convert<json::Value>`, and the text is what `json::to_string` writes of the value that
// conversion reads: `toJSON` methods, members in enumeration order, undefined members left out, safe integers as
// integers and BigInts as integers or digit strings, the same refusals and limits. The walk runs in one JavaScript
// function, which the engine compiles, where reading a value through Node-API costs a call or more a property. The
// test of handler responses holds the two readers to each other.

#pragma once

#include <string>

#include <napi.h>

#include "addon/convert.h"

namespace tarnwhisk::addon {

struct JsonText {
  std::string text;
};

template <>
struct Convert<JsonText> {
  static JsResult<JsonText> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, const JsonText& json);
};

// A JSON value as it reads back from its compact text, made in the same walk without the text; an integer that no
// number holds stays a BigInt, so that the copy is written as the value was. Valid only in the call that read it.
struct JsonCopy {
  Napi::Value copy;
};

template <>
struct Convert<JsonCopy> {
  static JsResult<JsonCopy> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env, const JsonCopy& json) { return json.copy; }
};

// The functions behind `Convert<JsonText>` and `Convert<JsonCopy>`, for JavaScript that builds on them: they answer
// the text, or an object whose `copy` is the copy, or else an array that `json_failure` words.
Napi::Function json_texter(Napi::Env env);
Napi::Function json_copier(Napi::Env env);
JsFail json_failure(Napi::Array failure);

}  // namespace tarnwhisk::addon
