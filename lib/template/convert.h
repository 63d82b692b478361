// The calling convention of the functions that work on JSON: the keyword arguments of a call become an object of
// JSON values, the function builds a JSON value, and the template receives that value converted back.
//
// Values cross between the two worlds with `jinja::from_json` and `jinja::to_json`: integers stay integers and floats
// floats, and what JSON cannot hold (undefined, NaN, the infinities, integers beyond 64 bits) becomes null. An object
// made from a map takes the map's order, which templates cannot rely on.

#pragma once

#include <functional>

#include "error/error.h"
#include "jinja/environment.h"
#include "json/value.h"

namespace tarnwhisk::templates {

// Each argument under its name; one given twice keeps the later value. No argument gives an empty object.
json::Object kwargs_to_args(const jinja::Arguments& arguments);

// A function that fails with the system's own error, such as a fake-data generator. Its failure reaches the template
// as a plain error worded by the error's display text.
using JsonFunction = std::function<Result<json::Value>(const json::Object& arguments)>;
jinja::Function json_function(JsonFunction function);

// A function that fails with a template error already, which is passed on as it is.
using AdaptedFunction = std::function<jinja::Outcome<json::Value>(const json::Object& arguments)>;
jinja::Function adapt(AdaptedFunction function);

}  // namespace tarnwhisk::templates
