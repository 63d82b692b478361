#include "codegen/emit_context.h"

#include <array>

#include "codegen/template_text.h"
#include "support/text.h"

namespace tarnwhisk::codegen {

std::string_view variable_of(EchoSource source) {
  static constexpr std::array<std::string_view, 4> kVariables = {"captures", "query", "body_json", "headers"};
  return kVariables[static_cast<std::size_t>(source)];
}

std::string EchoedField::request_path() const {
  std::string path(variable_of(source));
  if (source == EchoSource::Body) {
    for (const std::string_view segment : support::split(key, ".")) path += access(segment);
  } else {
    path += access(key);
  }
  return path;
}

std::string EchoedField::expression() const {
  const std::string path = request_path();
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

std::optional<EchoMember> EmitContext::member(std::string_view path) const {
  const EchoedField* field = echo(path);
  if (field == nullptr) return std::nullopt;
  if (!field->may_be_missing()) return EchoMember{.expression = field->expression(), .present = std::nullopt};
  const auto settled = field->source == EchoSource::Query ? settled_.find(field->key) : settled_.end();
  if (settled == settled_.end()) {
    return EchoMember{.expression = field->expression(), .present = field->request_path() + " is defined"};
  }
  // The preamble's variables are whole numbers, which need no escaping inside a JSON string.
  const std::string stand_in = "{{ " + settled->second + " }}";
  const std::string written =
      field->quoted || !field->prefix.empty() || !field->suffix.empty()
          ? "\"" + json_string_content(field->prefix) + stand_in + json_string_content(field->suffix) + "\""
          : stand_in;
  return EchoMember{.expression = written, .present = std::nullopt};
}

std::optional<std::string> EmitContext::value(std::string_view path) const {
  std::optional<EchoMember> written = member(path);
  if (!written) return std::nullopt;
  if (!written->present) return std::move(written->expression);
  return "{% if " + *written->present + " %}" + written->expression + "{% else %}null{% endif %}";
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
