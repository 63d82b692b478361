#include "template/convert.h"

namespace tarnwhisk::templates {

json::Object kwargs_to_args(const jinja::Arguments& arguments) {
  json::Object object;
  object.reserve(arguments.all().size());
  for (const jinja::Argument& argument : arguments.all()) {
    object.insert_or_assign(argument.name, jinja::to_json(argument.value));
  }
  return object;
}

jinja::Function json_function(JsonFunction function) {
  return [function = std::move(function)](const jinja::Arguments& arguments) -> jinja::Outcome<jinja::Value> {
    auto result = function(kwargs_to_args(arguments));
    if (!result) return std::unexpected(jinja::Error::plain(result.error().display()));
    return jinja::from_json(*result);
  };
}

jinja::Function adapt(AdaptedFunction function) {
  return [function = std::move(function)](const jinja::Arguments& arguments) -> jinja::Outcome<jinja::Value> {
    return jinja::from_json(TRY(function(kwargs_to_args(arguments))));
  };
}

}  // namespace tarnwhisk::templates
