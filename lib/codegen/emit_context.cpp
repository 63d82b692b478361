#include "codegen/emit_context.h"

#include <array>

#include "codegen/template_text.h"
#include "support/text.h"

namespace tarnwhisk::codegen {

std::string_view variable_of(EchoSource source) {
  static constexpr std::array<std::string_view, 4> kVariables = {"captures", "query", "body_json", "headers"};
  return kVariables[static_cast<std::size_t>(source)];
}

std::string EchoedField::expression() const {
  std::string path(variable_of(source));
  if (source == EchoSource::Body) {
    for (const std::string_view segment : support::split(key, ".")) path += access(segment);
  } else {
    path += access(key);
  }
  if (quoted || !prefix.empty() || !suffix.empty()) {
    return "\"" + json_string_content(prefix) + "{{ (" + path + " | string | json_encode)[1:-1] }}" +
           json_string_content(suffix) + "\"";
  }
  return "{{ " + path + " if " + path + " is number or (" + path + " | int(default=0)) ~ \"\" == " + path + " else " +
         path + " | string | json_encode }}";
}

const EchoedField* EmitContext::echo(std::string_view path) const {
  const auto found = echoes_.find(std::string(path));
  return found == echoes_.end() ? nullptr : &found->second;
}

const EmitContext& EmitContext::none() {
  static const EmitContext* const empty = new EmitContext();
  return *empty;
}

const GraphQLVariableInfo& GraphQLVariableInfo::none() {
  static const GraphQLVariableInfo* const empty = new GraphQLVariableInfo();
  return *empty;
}

}  // namespace tarnwhisk::codegen
