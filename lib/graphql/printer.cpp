#include "graphql/printer.h"

#include <algorithm>
#include <vector>

#include "json/writer.h"

namespace tarnwhisk::graphql {
namespace {

// Lists and objects are printed with an explicit stack, so that the depth of a value costs no native stack.
void print(std::string& out, const Value& root) {
  struct Frame {
    const Value* value;
    std::size_t next;
  };
  std::vector<Frame> stack{{&root, 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const Value& value = *frame.value;
    if (value.kind == Value::Kind::List || value.kind == Value::Kind::Object) {
      const bool list = value.kind == Value::Kind::List;
      const std::size_t size = list ? value.items.size() : value.fields.size();
      if (frame.next == 0) out += list ? '[' : '{';
      if (frame.next == size) {
        out += list ? ']' : '}';
        stack.pop_back();
        continue;
      }
      if (frame.next > 0) out += ", ";
      const std::size_t index = frame.next++;
      if (list) {
        stack.push_back({&value.items[index], 0});
      } else {
        out += value.fields[index].name;
        out += ": ";
        stack.push_back({&value.fields[index].value, 0});
      }
      continue;
    }
    switch (value.kind) {
      case Value::Kind::Null: out += "null"; break;
      case Value::Kind::Int:
      case Value::Kind::Float: out += value.text; break;
      case Value::Kind::String: json::write_quoted(out, value.text); break;  // JSON's escapes are GraphQL's too.
      case Value::Kind::Boolean: out += value.boolean ? "true" : "false"; break;
      case Value::Kind::Enum: out += value.text; break;
      case Value::Kind::Variable: out += '$' + value.text; break;
      case Value::Kind::List:
      case Value::Kind::Object: break;
    }
    stack.pop_back();
  }
}

}  // namespace

std::string print_value(const Value& value) {
  std::string out;
  print(out, value);
  return out;
}

// The wrappers run from the inside out, so each list opens before the name and closes where it stands.
std::string print_type(const TypeRef& type) {
  std::string out(static_cast<std::size_t>(std::ranges::count(type.wrappers, TypeRef::Wrapper::List)), '[');
  out += type.name;
  for (const TypeRef::Wrapper wrapper : type.wrappers) out += wrapper == TypeRef::Wrapper::List ? ']' : '!';
  return out;
}

}  // namespace tarnwhisk::graphql
